// SPDX-License-Identifier: Apache-2.0
// The findings of scrivel-check and their order: every check adds its findings here; those of a file are
// kept until its end, put in order (line, column, check name) and handed to the output format's writer,
// so the findings come in the order of the files, whatever the order in which the checks found them.
// Counts what decides the exit status. Owns the findings of the current file only.
#pragma once

#include "check-checks.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Check::Findings {

// One finding. Line is the line as editors and compilers count it, Column its 1-based byte column and
// Character_Column the same place in UTF-8 characters; Scrivel_Line is scrivel's number of that line (0: the
// finding is about the file, or about no file).
struct Finding_T {
    const Check_T* Check = nullptr;
    Severity_T Severity = Severity_T::Warning;
    std::int64_t Line = 1;
    std::int64_t Column = 1;
    std::int64_t Character_Column = 1;
    std::int64_t Scrivel_Line = 0;
    std::string Message;  // ends with "(scrivel numbers this line N)" where the numbers differ
    // Silenced by a comment in the file: written by the formats that keep a record (JSON, SARIF) as
    // suppressed, left out by the text format, and never failing the run.
    bool Suppressed = false;
};

// An output format. Start_Run before the first file, Put_File once per file that has findings, in the order
// of the files, with its findings in order; Finish_Run after the last. No_File: a message that names no file
// is a group of its own under this name and at no place (Line 0).
class Writer_T {
public:
    Writer_T() = default;
    Writer_T(const Writer_T&) = delete;
    Writer_T& operator=(const Writer_T&) = delete;
    virtual ~Writer_T() = default;
    virtual void Start_Run(std::span<const Check_Ref> checks) = 0;
    virtual void Put_File(std::string_view file, std::span<const Finding_T> findings) = 0;
    virtual void Finish_Run() = 0;
};

// The name that stands for the file of a finding about no file.
constexpr std::string_view No_File = "scrivel-check";

// Forgets every finding and takes the writer, which is not owned and lives to the end of the run.
void Start_Up(Writer_T* writer);

// The run begins and ends: the writer's Start_Run and Finish_Run.
void Start_Run();
void Finish_Run();

// A file is about to be read, and its last event has come: its findings are then written in order.
void Start_File(std::string_view name);
void End_File();

// Adds a finding about the current file at the byte where of its current line (at 1:1 of the file when
// there is no current line; at the line, column 1, when where is none).
void Add_At_Line(const Check_T& check, const char* where, std::string message);

// Adds a finding of the current file at a line given by its two numbers (editor_line 0: the whole file, at
// 1:1), column 1, with the severity given.
void Add(const Check_T& check, Severity_T severity, std::int64_t editor_line, std::int64_t scrivel_line,
         std::string message);

// Adds a finding of the current file at a line given by its two numbers and a column of that line, with
// the check's severity; suppressed as Finding_T says.
void Add_At(const Check_T& check, std::int64_t editor_line, std::int64_t scrivel_line, Column_T column,
            std::string message, bool suppressed);

// Writes a finding about file at once, as a group of its own: file is not being read (it could not be
// opened), or is empty for a finding about no file.
void Add_Outside(const Check_T& check, Severity_T severity, std::string_view file, std::string message);

// Whether any finding so far that is not suppressed has severity warning or error.
bool Failing();

// Orders the findings of one file: by line, then column, then check name, the earlier added first among
// equals.
void Order(std::span<Finding_T> findings);

}  // namespace Check::Findings
