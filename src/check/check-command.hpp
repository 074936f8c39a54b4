// SPDX-License-Identifier: Apache-2.0
// The command scrivel-check: its own options (all of them begin with "--" and come first), then scrivel's
// arguments, taken by the very driver path that scrivel runs, with the checks' hooks set; then the file
// names of --files0-from lists. Decides the exit status: 0, 1 for a finding of severity warning or error,
// 2 when the run could not do its job.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Check::Command {

enum class Format_T { Text, Json, Sarif };

// The checker's own options, as read from the front of the command line. Error, when not empty, is the
// line that says what is wrong with them (without "scrivel-check: " and line feed).
struct Options_T {
    Format_T Format = Format_T::Text;
    std::vector<std::string> Disabled;   // check names, as given; not yet known to be checks
    std::vector<std::string> Lists;      // the FILE of every --files0-from=FILE, in order
    bool Help = false;
    bool Version = false;
    bool List_Checks = false;
    std::size_t First_Argument = 0;      // the index of the first of scrivel's arguments
    std::string Error;
};

// Reads the options from args (the program name not included). An argument that begins with "--" is an
// option of the checker until the first one that does not; "--" alone ends them and is not an argument.
Options_T Parse(std::span<const std::string_view> args);

// The usage line, without line feed.
extern const std::string_view Usage;

// The whole program.
int Run(int argc, char** argv);

}  // namespace Check::Command
