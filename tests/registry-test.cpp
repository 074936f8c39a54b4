// SPDX-License-Identifier: Apache-2.0
#include "harness.hpp"
#include "marks-scanners-c.hpp"
#include "marks-scanners-fixed.hpp"
#include "marks-scanners-opt.hpp"
#include "marks-scanners.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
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

std::string Upper_Case(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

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

// The scanners answer from the table of format words: every option of a format chooses its scanner (those
// that take a value once the syntax is complete), every suffix in either letter case maps to it, and the
// options of the choice by suffix bring a file back to its suffix's format.
TEST(Registry, EveryFormatWordReachesItsFormat) {
    static const struct {
        Format_T Format;
        Scanner_Ref (*Scanner)();
    } formats[] = {{Format_T::C, C::Instance}, {Format_T::Fixed, Fixed::Instance}, {Format_T::Opt, Opt::Instance}};
    Harness::In_Process run;
    EXPECT_EQ(Scanner_For_Option("-com=#"), nullptr);
    EXPECT_EQ(Scanner_For_Option("-pre=#Mark"), Opt::Instance());
    std::size_t by_suffix = 0;
    for (const Format_Word_T& word : Format_Words()) {
        SCOPED_TRACE(std::string(word.Word));
        if (word.Format == Format_T::By_Suffix) {
            ASSERT_EQ(word.Use, Word_Use_T::Option);
            Harness::Run_Result result = Harness::Run_Scrivel({"-ada", std::string(word.Word), "m.c"},
                                                              {{"m.c", "/**Mark here x */\n"}});
            EXPECT_EQ(result.Both, "x,m.c,1,any,here\n");
            ++by_suffix;
            continue;
        }
        const auto* format = std::ranges::find(formats, word.Format, [](const auto& row) { return row.Format; });
        ASSERT_NE(format, std::end(formats));
        Scanner_Ref scanner = format->Scanner();
        if (word.Use == Word_Use_T::Suffix) {
            EXPECT_EQ(Scanner_For_Suffix(word.Word), scanner);
            EXPECT_EQ(Scanner_For_Suffix(Upper_Case(word.Word)), scanner);
        } else {
            EXPECT_EQ(Scanner_For_Option(word.Word), scanner);
            EXPECT_EQ(Scanner_For_Option(std::string(word.Word) + (Takes_Value(word.Use) ? "x" : "x=")),
                      Takes_Value(word.Use) ? scanner : nullptr);
        }
    }
    EXPECT_EQ(by_suffix, 1u);
    EXPECT_EQ(run.Captured().Out, "");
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
