// SPDX-License-Identifier: Apache-2.0
#include "marks-scanners-opt.hpp"

#include <optional>
#include <string>

namespace Marks::Scanners::Opt {
namespace {

std::optional<Opt_Scanner_T> Scanner;

}  // namespace

Opt_Scanner_T::Opt_Scanner_T() { Comment_End = ""; }

Option_Result Opt_Scanner_T::Take_Option(std::string_view option) {
    const struct {
        std::string_view Prefix;
        std::optional<std::string>& Field;
    } options[] = {
        {"-com=", Comment_Start},
        {"-pre=", Mark_Start},
        {"-suf=", Comment_End},
    };
    bool recognised = false;
    for (const auto& row : options) {
        if (Starts_With(row.Prefix, option)) {
            row.Field = std::string(option.substr(row.Prefix.size()));
            recognised = true;
        }
    }
    bool complete = Comment_Start && Mark_Start && Comment_End;
    return {recognised, recognised && complete};
}

bool Opt_Scanner_T::Takes_Suffix(std::string_view) const { return false; }

void Start_Up() {
    Scanner.emplace();
    Register(&*Scanner);
}

Scanner_Ref Instance() { return Scanner ? &*Scanner : nullptr; }

}  // namespace Marks::Scanners::Opt
