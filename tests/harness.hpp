// SPDX-License-Identifier: Apache-2.0
// Test support: runs the built scrivel on fixture files in a fresh temp folder and captures its streams, and
// runs the modules in-process with their output captured.
#pragma once

#include "marks-output.hpp"

#include <string>
#include <sys/types.h>
#include <vector>

namespace Harness {

// A fixture file made in the temp folder before the run: its bytes, or a folder when Directory is set.
struct Fixture_File {
    std::string Name;
    std::string Bytes;
    mode_t Mode = 0644;
    bool Directory = false;
};

// What one run wrote. Out and Err come from a run with the two streams apart; Both from a second run with
// both streams in one pipe, so it shows their interleaving.
struct Run_Result {
    std::string Out;
    std::string Err;
    std::string Both;
    int Status = -1;
};

// How to run: Unprivileged runs scrivel as the user nobody (for files root could open anyway); Folder, when
// set, runs it there instead of in a new temp folder (the fixture files are then not made).
struct Run_Options {
    bool Unprivileged = false;
    std::string Folder;
};

// The path of the built binary.
const char* Binary();

// Runs scrivel with args in a new temp folder that holds files; the folder is removed afterwards.
Run_Result Run_Scrivel(const std::vector<std::string>& args, const std::vector<Fixture_File>& files,
                       Run_Options options = {});

// Runs another binary of the build (scrivel-check) as Run_Scrivel runs scrivel; when input is not empty, the
// file of that name in the folder is standard input instead of /dev/null.
Run_Result Run_Program(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<Fixture_File>& files, Run_Options options = {},
                       const std::string& input = {});

// Whether an unprivileged run is possible here (root with setpriv, or not root at all); when not, why.
bool Can_Run_Unprivileged(std::string& why);

// An expected transcript: each line begins with "O:" for standard output or "E:" for standard error, then
// the line without its line feed. Expected_Out/Err/Both turn it into the three streams.
using Transcript = std::vector<std::string>;
std::string Expected_Out(const Transcript& lines);
std::string Expected_Err(const Transcript& lines);
std::string Expected_Both(const Transcript& lines);

// A temp folder that is removed with everything in it when the object goes.
class Temp_Dir {
public:
    Temp_Dir();
    ~Temp_Dir();
    Temp_Dir(const Temp_Dir&) = delete;
    Temp_Dir& operator=(const Temp_Dir&) = delete;
    const std::string& Path() const { return Path_; }
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string Path_;
};

// Starts the modules afresh and captures their output for as long as the object lives.
class In_Process {
public:
    In_Process();
    ~In_Process();
    In_Process(const In_Process&) = delete;
    In_Process& operator=(const In_Process&) = delete;
    // What the modules wrote so far, results flushed.
    Marks::Output::Capture_T& Captured() {
        Marks::Output::Flush();
        return Captured_;
    }

private:
    Marks::Output::Capture_T Captured_;
};

}  // namespace Harness
