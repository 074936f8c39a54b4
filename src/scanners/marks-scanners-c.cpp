// SPDX-License-Identifier: Apache-2.0
#include "marks-scanners-c.hpp"

#include <optional>

namespace Marks::Scanners::C {
namespace {

constexpr std::string_view Comment_Start = "/*";
constexpr std::string_view Mark_Start = "/**Mark";
constexpr std::string_view Comment_End = "*/";

std::optional<C_Scanner_T> Scanner;

}  // namespace

bool C_Scanner_T::Examine_Line(std::string_view line) const {
    return Examine_Comment_Line(line, Comment_Start, Mark_Start, Comment_End);
}

Mark_Lines_T C_Scanner_T::Mark_Lines() const { return Comment_Mark_Lines(Comment_Start, Mark_Start); }

Option_Result C_Scanner_T::Take_Option(std::string_view option) {
    bool mine = Find_Option(Format_T::C, option) != nullptr;
    return {mine, mine};
}

bool C_Scanner_T::Takes_Suffix(std::string_view suffix) const { return Has_Suffix(Format_T::C, suffix); }

void Start_Up() {
    Scanner.emplace();
    Register(&*Scanner);
}

Scanner_Ref Instance() { return Scanner ? &*Scanner : nullptr; }

}  // namespace Marks::Scanners::C
