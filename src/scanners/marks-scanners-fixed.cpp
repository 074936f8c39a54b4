// SPDX-License-Identifier: Apache-2.0
#include "marks-scanners-fixed.hpp"

#include <utility>

namespace Marks::Scanners::Fixed {
namespace {

std::optional<Scanner_T> Scanner;

}  // namespace

Scanner_T::Scanner_T(std::string comment_start, std::string mark_start, std::string comment_end, Format_T format)
    : Comment_Start(std::move(comment_start)), Mark_Start(std::move(mark_start)),
      Comment_End(std::move(comment_end)), Format(format) {}

bool Scanner_T::Examine_Line(std::string_view line) const {
    return Examine_Comment_Line(line, *Comment_Start, *Mark_Start, *Comment_End);
}

Mark_Lines_T Scanner_T::Mark_Lines() const {
    if (!Comment_Start || !Mark_Start) return {};
    return Comment_Mark_Lines(*Comment_Start, *Mark_Start);
}

Option_Result Scanner_T::Take_Option(std::string_view option) {
    bool mine = Find_Option(*Format, option) != nullptr;
    return {mine, mine};
}

bool Scanner_T::Takes_Suffix(std::string_view suffix) const { return Has_Suffix(*Format, suffix); }

void Start_Up() {
    Scanner.emplace("--", "---Mark", "", Format_T::Fixed);
    Register(&*Scanner);
}

Scanner_Ref Instance() { return Scanner ? &*Scanner : nullptr; }

}  // namespace Marks::Scanners::Fixed
