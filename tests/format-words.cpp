// SPDX-License-Identifier: Apache-2.0
// Prints the registry's table of format words, one row a line: what the word is ("option", "valued" for an
// option that takes the rest of the argument as its value, or "suffix"), the format, and the word. The test
// that holds the completions, the man page, the CMake package and the fuzz dictionary to the table reads it.
#include "marks-scanners.hpp"

#include <cstdio>
#include <string_view>

using namespace Marks::Scanners;

int main() {
    for (const Format_Word_T& row : Format_Words()) {
        std::string_view use = row.Use == Word_Use_T::Suffix ? "suffix" : Takes_Value(row.Use) ? "valued" : "option";
        std::string_view format;
        switch (row.Format) {
        case Format_T::By_Suffix:
            format = "by-suffix";
            break;
        case Format_T::C:
            format = "c";
            break;
        case Format_T::Fixed:
            format = "fixed";
            break;
        case Format_T::Opt:
            format = "opt";
            break;
        }
        std::printf("%.*s %.*s %.*s\n", int(use.size()), use.data(), int(format.size()), format.data(),
                    int(row.Word.size()), row.Word.data());
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
