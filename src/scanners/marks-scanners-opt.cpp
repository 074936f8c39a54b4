// SPDX-License-Identifier: Apache-2.0
#include "marks-scanners-opt.hpp"

#include <optional>
#include <string>
#include <utility>

namespace Marks::Scanners::Opt {
namespace {

std::optional<Opt_Scanner_T> Scanner;

}  // namespace

Opt_Scanner_T::Opt_Scanner_T() { Comment_End = ""; }

Option_Result Opt_Scanner_T::Take_Option(std::string_view option) {
    const Format_Word_T* word = Find_Option(Format_T::Opt, option);
    if (word == nullptr) return {};
    std::string value(option.substr(word->Word.size()));
    switch (word->Use) {
    case Word_Use_T::Comment_Start:
        Comment_Start = std::move(value);
        break;
    case Word_Use_T::Mark_Start:
        Mark_Start = std::move(value);
        break;
    case Word_Use_T::Comment_End:
        Comment_End = std::move(value);
        break;
    case Word_Use_T::Option:
    case Word_Use_T::Suffix:
        break;
    }
    bool complete = Comment_Start && Mark_Start && Comment_End;
    return {true, complete};
}

bool Opt_Scanner_T::Takes_Suffix(std::string_view) const { return false; }

void Start_Up() {
    Scanner.emplace();
    Register(&*Scanner);
}

Scanner_Ref Instance() { return Scanner ? &*Scanner : nullptr; }

}  // namespace Marks::Scanners::Opt
