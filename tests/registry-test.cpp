// SPDX-License-Identifier: Apache-2.0
#include "harness.hpp"
#include "marks-scanners-c.hpp"
#include "marks-scanners-fixed.hpp"
#include "marks-scanners-opt.hpp"
#include "marks-scanners.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace Marks::Scanners;

namespace {

// Takes the option and the suffix it was made with; counts how often it is asked.
class Probe_Scanner_T final : public Scanner_T {
public:
    Probe_Scanner_T() = default;
    explicit Probe_Scanner_T(std::string name) : Name(std::move(name)) {}
    bool Examine_Line(std::string_view) const override { return true; }
    Option_Result Take_Option(std::string_view option) override {
        ++Asked;
        bool mine = option == "-" + Name;
        return {mine, mine};
    }
    bool Takes_Suffix(std::string_view suffix) const override { return suffix == Name; }
    std::string Name;
    int Asked = 0;
};

}  // namespace

TEST(Registry, ProgramScannersByOption) {
    static const struct {
        const char* Option;
        Scanner_Ref (*Expected)();
        const char* Err;
    } cases[] = {
        {"-c", C::Instance, ""},
        {"-ada", Fixed::Instance, ""},
        {"-C", nullptr, "Option \"-C\" not recognized.\n"},
        {"-c=1", nullptr, "Option \"-c=1\" not recognized.\n"},
        {"-Ada", nullptr, "Option \"-Ada\" not recognized.\n"},
        {"-com=#", nullptr, ""},  // taken, but the syntax is not complete yet
        {"-", nullptr, "Option \"-\" not recognized.\n"},
        {"-x", nullptr, "Option \"-x\" not recognized.\n"},
    };
    for (const auto& c : cases) {
        Harness::In_Process run;
        Scanner_Ref expected = c.Expected ? c.Expected() : nullptr;
        EXPECT_EQ(Scanner_For_Option(c.Option), expected) << c.Option;
        EXPECT_EQ(run.Captured().Err, c.Err) << c.Option;
        EXPECT_EQ(run.Captured().Out, "") << c.Option;
    }
}

TEST(Registry, OptionScannerChosenOnceCompleteAndWithEveryLaterOption) {
    Harness::In_Process run;
    EXPECT_EQ(Scanner_For_Option("-pre=#Mark"), nullptr);
    EXPECT_EQ(Scanner_For_Option("-com=#"), Opt::Instance());
    EXPECT_EQ(Scanner_For_Option("-suf=x"), Opt::Instance());
    EXPECT_EQ(Scanner_For_Option("-com"), nullptr);
    EXPECT_EQ(run.Captured().Err, "Option \"-com\" not recognized.\n");
}

TEST(Registry, ProgramScannersBySuffix) {
    static const struct {
        const char* Suffix;
        Scanner_Ref (*Expected)();
    } cases[] = {
        {"c", C::Instance},        {"C", C::Instance},       {"adb", Fixed::Instance}, {"ADB", Fixed::Instance},
        {"aDb", Fixed::Instance},  {"h", nullptr},           {"cc", nullptr},          {"", nullptr},
        {"ads", nullptr},          {"com=", nullptr},
    };
    Harness::In_Process run;
    for (const auto& c : cases) {
        Scanner_Ref expected = c.Expected ? c.Expected() : nullptr;
        EXPECT_EQ(Scanner_For_Suffix(c.Suffix), expected) << c.Suffix;
    }
    EXPECT_EQ(run.Captured().Both, "");
}

TEST(Registry, FullTableReportsTheFiftyFirstOnceAndIgnoresTheRest) {
    Harness::In_Process run;
    Start_Up();
    std::array<Probe_Scanner_T, 52> probes;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        probes[i].Name = std::string("p").append(std::to_string(i));
        Register(&probes[i]);
    }
    EXPECT_EQ(run.Captured().Err, "Registering too many scanners (over 50).\n");
    EXPECT_EQ(Scanner_For_Suffix("p49"), &probes[49]);
    EXPECT_EQ(Scanner_For_Suffix("p50"), nullptr);
    EXPECT_EQ(Scanner_For_Option("-p50"), nullptr);
    EXPECT_EQ(probes[49].Asked, 1);
    EXPECT_EQ(probes[50].Asked, 0);
    EXPECT_EQ(probes[51].Asked, 0);
}

TEST(Registry, FirstScannerThatRecognisesAnOptionDecides) {
    Harness::In_Process run;
    Start_Up();
    Probe_Scanner_T first("same"), second("same");
    Register(&first);
    Register(&second);
    EXPECT_EQ(Scanner_For_Option("-same"), &first);
    EXPECT_EQ(second.Asked, 0);
    EXPECT_EQ(Scanner_For_Suffix("same"), &first);
}
