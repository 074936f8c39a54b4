// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>
#include <string_view>

#include "scrivel-version.hpp"
#include "scrivel.hpp"

namespace {

// "scrivel X.Y.Z" as a string of its own in the binary. scrivel has no --version, since every argument
// that begins with "-" is one of its options, so `strings scrivel | grep '^scrivel '` tells the version.
// Nothing reads it: gnu::used keeps it through the whole-program optimisation of the static build.
constexpr std::string_view Version_Prefix = "scrivel ";
[[gnu::used]] constexpr auto Version_Line = [] {
    std::array<char, Version_Prefix.size() + Scrivel::Version.size() + 1> line{};
    auto end = std::copy(Version_Prefix.begin(), Version_Prefix.end(), line.begin());
    std::copy(Scrivel::Version.begin(), Scrivel::Version.end(), end);
    return line;
}();

}  // namespace

int main(int argc, char** argv) { return Scrivel::Run(argc, argv); }
