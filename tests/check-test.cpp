// SPDX-License-Identifier: Apache-2.0
// The checker's judgements as tables: which names look like a slip of a keyword, which lines hold a tag in a
// form the scanner does not take, how the options are read, the order of findings, and the texts of the
// JSON and SARIF forms. The checks as the built command runs them are in check-e2e-test.cpp.
#include "check-code-checks.hpp"
#include "check-command.hpp"
#include "check-findings.hpp"
#include "check-json.hpp"
#include "check-mark-checks.hpp"
#include "check-sarif.hpp"
#include "harness.hpp"
#include "marks-results.hpp"
#include "marks-scanners.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Check::Tag_Kind_T;

// One edit is the limit for a slip: a letter replaced, dropped or added, or two neighbours
// swapped. "lopp" becomes "loop" with one replacement and is reported, while "pool" needs two and
// is silent. Letter case costs no edit, since "Lopp" is still reported. A slip needs at least one
// name after it, so "loop1" or "Loop" alone is silent. The filler "line" is caught in another case
// but not one edit away, as "lines" shows, and a word after the first is caught only in its exact
// lower-case form.
TEST(CheckKeywordTypo, FirstNameSlipsAndLaterKeywords) {
    static const struct {
        const char* Name;
        std::vector<std::string_view> Names;
        // A zero-based index into Names: for "x", "y", "line" it is 2, the filler, and not the
        // first name that turned it into a name.
        std::optional<std::size_t> Word;  // the name the finding is about; none: silent
        // Null means the row checks only which name is reported and leaves the wording open.
        const char* Message;
    } cases[] = {
        {"a substitution", {"lopp", "below", "outer"}, 0,
         "\"lopp\" is no keyword, so it and every word after it are names; did you mean \"loop\"?"},
        {"a transposition", {"belwo", "x"}, 0,
         "\"belwo\" is no keyword, so it and every word after it are names; did you mean \"below\"?"},
        {"a deletion", {"subprogam", "f"}, 0, nullptr},
        {"an insertion", {"calll", "f"}, 0, nullptr},
        {"a deletion from a long keyword", {"blow", "f"}, 0, nullptr},
        {"a transposition in a short keyword", {"clal", "f"}, 0, nullptr},
        {"another letter case", {"Loop", "x"}, 0, nullptr},
        {"upper case", {"BELOW", "x"}, 0, nullptr},
        {"the filler in upper case", {"LINE", "x"}, 0, nullptr},
        {"a slip in upper case", {"Lopp", "x"}, 0, nullptr},
        {"a later keyword", {"x", "below"}, 1,
         "\"below\" comes after the first name \"x\", so it is a name, not a keyword; write the keywords before "
         "the names"},
        {"a later filler", {"x", "y", "line"}, 2, nullptr},
        {"a lone slip", {"loop1"}, std::nullopt, nullptr},
        {"a lone name in other case", {"Loop"}, std::nullopt, nullptr},
        {"two edits", {"lo", "x"}, std::nullopt, nullptr},
        {"an anagram is two edits", {"pool", "x"}, std::nullopt, nullptr},
        {"the filler one edit away", {"lines", "x"}, std::nullopt, nullptr},
        {"a later name in other case", {"x", "Below"}, std::nullopt, nullptr},
        {"plain names", {"outer", "inner"}, std::nullopt, nullptr},
        {"no names", {}, std::nullopt, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        std::optional<Check::Mark_Checks::Typo_T> typo = Check::Mark_Checks::Keyword_Typo(row.Names);
        // ASSERT rather than EXPECT, because the lines below dereference both optionals. A
        // mismatch ends the whole test, so the rows after it do not run.
        ASSERT_EQ(typo.has_value(), row.Word.has_value());
        if (!typo) continue;
        EXPECT_EQ(typo->Name, *row.Word);
        if (row.Message != nullptr) {
            EXPECT_EQ(typo->Message, row.Message);
        }
    }
}

// The checker's list of keyword words is the parser's: each one, and no slip of one, is taken as a keyword.
TEST(CheckKeywordTypo, KeywordWordsAreTheParsers) {
    Harness::In_Process run;
    // Static because the hook below captures nothing, and a lambda without captures can name a
    // local variable only if it has static storage.
    static std::vector<std::string> taken;
    // Starting from the defaults keeps every hook that is not replaced here as it was.
    Marks::Results::Hooks_T hooks = Marks::Results::Default_Hooks();
    hooks.Result = [](const Marks::Results::Result_T&) {};
    hooks.Mark = [](const Marks::Results::Mark_Event_T& mark) {
        // Cleared on each mark, so the list holds the keywords of the latest one alone. The first
        // slip tried after a keyword therefore passes only if its parse really reaches this hook;
        // otherwise the keyword's own entry would still be there.
        taken.clear();
        // Copied into owned strings, since the text handed to Parse_Mark is a temporary that is
        // gone when the expectations read the list.
        for (std::string_view word : mark.Keywords) taken.emplace_back(word);
    };
    hooks.Write_Messages = false;
    Marks::Results::Set_Hooks(hooks);
    for (std::string_view word : Marks::Scanners::Keyword_Words()) {
        SCOPED_TRACE(std::string(word));
        // The added "x" is a plain name. The list must then hold the keyword and nothing else,
        // which also shows that "x" was not taken for one.
        Marks::Scanners::Parse_Mark(std::string(word) + " x", "*/");
        EXPECT_EQ(taken, std::vector<std::string>{std::string(word)});
        // Two one-edit slips for each word, one at either end: "loop" gives "loops" and "Xloop".
        // Neither may count as a keyword, or the checker would report a word that the parser
        // accepts.
        for (std::string slip : {std::string(word) + "s", Marks::Scanners::Lower_Case(word).insert(0, "X")}) {
            Marks::Scanners::Parse_Mark(slip + " x", "*/");
            EXPECT_TRUE(taken.empty()) << slip;
        }
    }
    // Puts the defaults back so that the hooks set above do not outlive the test. The loop uses
    // only EXPECT, which carries on after a failure, so a failed word does not skip this line.
    Marks::Results::Set_Hooks(Marks::Results::Default_Hooks());
}

TEST(CheckNearMiss, TagsTheScannerDoesNotTake) {
    static const struct {
        const char* Name;
        Tag_Kind_T Kind;
        std::string_view Line;
        std::optional<std::size_t> Offset;  // none: silent
    } cases[] = {
        {"C: a blank after the stars", Tag_Kind_T::C_Tag, "/** Mark loop below spaced */", 0},
        {"C: a blank between the stars", Tag_Kind_T::C_Tag, "/* *Mark x */", 0},
        {"C: lower case", Tag_Kind_T::C_Tag, "/**mark loop below x */", 0},
        {"C: upper case", Tag_Kind_T::C_Tag, "  /**MARK x */", 2},
        {"C: one star", Tag_Kind_T::C_Tag, "/*Mark x */", 0},
        {"C: three stars", Tag_Kind_T::C_Tag, "\t/***Mark x */", 1},
        {"C: after code", Tag_Kind_T::C_Tag, "    f(); /**Mark here trailing */", 9},
        {"C: inside a // comment", Tag_Kind_T::C_Tag, "// /**Mark call below in_cxx */", 3},
        {"C: inside a block comment", Tag_Kind_T::C_Tag, " * /**Mark x", 3},
        {"C: a second tag after a mark", Tag_Kind_T::C_Tag, "/**Mark here a */ /**Mark here b */", 18},
        {"C: a mark", Tag_Kind_T::C_Tag, "/**Mark loop below x */", std::nullopt},
        {"C: a mark after blanks", Tag_Kind_T::C_Tag, " \t /**Mark x */", std::nullopt},
        {"C: a mark joined to its word", Tag_Kind_T::C_Tag, "/**Markx */", std::nullopt},
        {"C: a word that holds it", Tag_Kind_T::C_Tag, "/* bookmark */", std::nullopt},
        {"C: a longer word", Tag_Kind_T::C_Tag, "/* Marks are set here */", std::nullopt},
        {"C: an identifier", Tag_Kind_T::C_Tag, "/** Mark_entry() sets it */", std::nullopt},
        {"C: prose, two ways off", Tag_Kind_T::C_Tag, "/* Mark the entry as read */", std::nullopt},
        {"C: two ways off", Tag_Kind_T::C_Tag, "x = 1; /*mark*/", std::nullopt},
        {"C: four stars", Tag_Kind_T::C_Tag, "/****Mark x */", std::nullopt},
        {"C: no slash", Tag_Kind_T::C_Tag, "**Mark x", std::nullopt},
        {"C: a product", Tag_Kind_T::C_Tag, "y = a * Mark;", std::nullopt},
        {"Ada: a blank after the dashes", Tag_Kind_T::Ada_Tag, "--- Mark here z", 0},
        {"Ada: a blank between the dashes", Tag_Kind_T::Ada_Tag, "   -- -Mark x", 3},
        {"Ada: lower case", Tag_Kind_T::Ada_Tag, "---mark x", 0},
        {"Ada: upper case", Tag_Kind_T::Ada_Tag, "---MARK x", 0},
        {"Ada: two dashes", Tag_Kind_T::Ada_Tag, "--Mark x", 0},
        {"Ada: four dashes", Tag_Kind_T::Ada_Tag, "----Mark x", 0},
        {"Ada: after code", Tag_Kind_T::Ada_Tag, "X := 1; ---Mark here y", 8},
        {"Ada: a mark", Tag_Kind_T::Ada_Tag, "   ---Mark here y", std::nullopt},
        {"Ada: prose", Tag_Kind_T::Ada_Tag, "-- Mark the entry as read", std::nullopt},
        {"Ada: prose in GNAT style", Tag_Kind_T::Ada_Tag, "   --  Mark the entry as read", std::nullopt},
        {"Ada: a word that holds it", Tag_Kind_T::Ada_Tag, "--  Set the bookmark", std::nullopt},
        {"Ada: a rule of dashes", Tag_Kind_T::Ada_Tag, "------------ Mark ------------", std::nullopt},
        {"Ada: a C tag is no Ada tag", Tag_Kind_T::Ada_Tag, "-- /**Mark x */", std::nullopt},
        {"own: after other text", Tag_Kind_T::Own_Tag, "make; #Mark here y", 6},
        {"own: another letter case", Tag_Kind_T::Own_Tag, "  #MARK here y", 2},
        {"own: a mark", Tag_Kind_T::Own_Tag, "#Mark here y", std::nullopt},
        {"own: two ways off", Tag_Kind_T::Own_Tag, "make; #mark here y", std::nullopt},
        {"own: inside a word", Tag_Kind_T::Own_Tag, "give -pre=#Mark here", std::nullopt},
        {"no tag", Tag_Kind_T::No_Tag, "/** Mark x */", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        // Own_Tag and No_Tag both end up with "#Mark"; the No_Tag row expects silence.
        std::string_view tag = row.Kind == Tag_Kind_T::C_Tag ? "/**Mark" : row.Kind == Tag_Kind_T::Ada_Tag ? "---Mark" : "#Mark";
        std::optional<Check::Mark_Checks::Near_T> near = Check::Mark_Checks::Near_Miss(row.Line, row.Kind, tag, false);
        // The message is streamed so that an unexpected finding shows its text; the conditional
        // keeps an empty optional from being read.
        ASSERT_EQ(near.has_value(), row.Offset.has_value()) << (near ? near->Message : "");
        if (near) {
            EXPECT_EQ(near->Offset, *row.Offset);
        }
    }
}

TEST(CheckNearMiss, AByteOrderMarkIsNoTextBeforeTheTag) {
    // The first three bytes are the UTF-8 byte order mark. The last argument decides what they
    // count as: with true the tag stands at the start and is a proper mark, with false they are
    // text before it and the line is reported.
    std::string_view line = "\xEF\xBB\xBF/**Mark here x */";
    EXPECT_FALSE(Check::Mark_Checks::Near_Miss(line, Tag_Kind_T::C_Tag, "/**Mark", true));
    EXPECT_TRUE(Check::Mark_Checks::Near_Miss(line, Tag_Kind_T::C_Tag, "/**Mark", false));
}

// The text counts only inside a comment of the line's own language, so an opener within a string
// does not start one, and a quote written as a character does not start a string. The word
// "ignore" needs a blank after it, names are separated by commas, and both the text and the names
// must match whole and in exact case.
TEST(CheckCodeChecks, CommentsThatSilence) {
    using Check::Code::Language_T;
    static const struct {
        const char* Name;
        const char* Bytes;
        Language_T Language;
        bool Comment, Part;  // silences target-in-comment, part-mismatch
        // Set in one row only. The same bytes with the default give the opposite answer, so the
        // caller has to know whether the line began inside a block comment.
        bool In_Comment = false;  // the bytes begin inside a block comment
    } cases[] = {
        {"a line comment", "// scrivel-check: ignore part-mismatch", Language_T::C, false, true},
        {"a block comment, the name against its end", "/* scrivel-check: ignore target-in-comment*/", Language_T::C,
         true, false},
        {"two names", "/* scrivel-check: ignore part-mismatch,target-in-comment */", Language_T::C, true, true},
        {"after code", "f(x);  // scrivel-check:  ignore\tpart-mismatch", Language_T::C, false, true},
        {"an Ada comment", "--  scrivel-check: ignore part-mismatch", Language_T::Ada, false, true},
        {"a second text after one that is none", "// scrivel-check: no; scrivel-check: ignore part-mismatch",
         Language_T::C, false, true},
        {"no comment opener before it", "x = \"scrivel-check: ignore part-mismatch\";", Language_T::C, false, false},
        {"an opener inside a string", "y = \"/* scrivel-check: ignore part-mismatch\";", Language_T::C, false, false},
        {"a quote as a character, then the comment", "c = '\"'; // scrivel-check: ignore part-mismatch",
         Language_T::C, false, true},
        {"the line goes on with a block comment", " * scrivel-check: ignore part-mismatch", Language_T::C, false,
         true, true},
        {"the same line outside a comment", " * scrivel-check: ignore part-mismatch", Language_T::C, false, false},
        {"dashes inside an Ada string", "S := \"--\"; -- scrivel-check: ignore part-mismatch", Language_T::Ada, false,
         true},
        {"an Ada string alone", "S := \"-- scrivel-check: ignore part-mismatch\";", Language_T::Ada, false, false},
        {"a C opener in Ada", "// scrivel-check: ignore part-mismatch", Language_T::Ada, false, false},
        {"an Ada opener in C", "-- scrivel-check: ignore part-mismatch", Language_T::C, false, false},
        {"no blank after ignore", "// scrivel-check: ignorepart-mismatch", Language_T::C, false, false},
        {"another word", "// scrivel-check: disable part-mismatch", Language_T::C, false, false},
        {"a name that only begins like one", "// scrivel-check: ignore part-mismatches", Language_T::C, false, false},
        {"another letter case", "// Scrivel-Check: ignore part-mismatch", Language_T::C, false, false},
        {"another check's name", "// scrivel-check: ignore near-miss", Language_T::C, false, false},
        {"nothing", "", Language_T::C, false, false},
    };
    for (const auto& c : cases) {
        // Each line is asked about both checks, so a comment that names one of them is also shown
        // to leave the other in force.
        EXPECT_EQ(Check::Code_Checks::Silences(c.Bytes, c.Language, "target-in-comment", c.In_Comment), c.Comment)
            << c.Name;
        EXPECT_EQ(Check::Code_Checks::Silences(c.Bytes, c.Language, "part-mismatch", c.In_Comment), c.Part) << c.Name;
    }
}

TEST(CheckCommand, OptionsComeFirst) {
    using Check::Command::Format_T;
    static const struct {
        const char* Name;
        std::vector<std::string_view> Args;
        Format_T Format;
        // The index of the first argument left for scrivel. "--format=json" before "-c" gives 1; a
        // leading "--" is itself consumed and also gives 1; two formats and nothing else give 2,
        // the argument count.
        std::size_t First;
        const char* Error;
    } cases[] = {
        {"none", {"a.c"}, Format_T::Text, 0, ""},
        {"a format", {"--format=json", "-c", "a.c"}, Format_T::Json, 1, ""},
        {"the last format", {"--format=json", "--format=sarif"}, Format_T::Sarif, 2, ""},
        {"after scrivel's first argument, scrivel's", {"-c", "--format=json"}, Format_T::Text, 0, ""},
        {"-- ends them", {"--", "--format=json"}, Format_T::Text, 1, ""},
        {"an unknown format", {"--format=xml", "a.c"}, Format_T::Text, 0, "unknown format \"xml\" (text, json or sarif)"},
        {"no value", {"--format"}, Format_T::Text, 0, "--format needs a value, as in --format=..."},
        {"an unknown option", {"--bogus", "a.c"}, Format_T::Text, 0, "unknown option \"--bogus\""},
        {"a prefix is no option", {"--formats=json"}, Format_T::Text, 0, "unknown option \"--formats=json\""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        Check::Command::Options_T options = Check::Command::Parse(row.Args);
        EXPECT_EQ(options.Error, row.Error);
        // After an error the format and the index are not compared, so the values those rows hold
        // for them promise nothing.
        if (!options.Error.empty()) continue;
        EXPECT_EQ(options.Format, row.Format);
        EXPECT_EQ(options.First_Argument, row.First);
    }
    // One call covers the options that gather values: a single --disable is split at its comma,
    // while repeated --files0-from options add up in the order given, unlike --format, where the
    // last one wins.
    std::vector<std::string_view> args = {"--disable=near-miss,page-break", "--files0-from=-", "--files0-from=l",
                                          "--list-checks"};
    Check::Command::Options_T options = Check::Command::Parse(args);
    EXPECT_EQ(options.Disabled, (std::vector<std::string>{"near-miss", "page-break"}));
    EXPECT_EQ(options.Lists, (std::vector<std::string>{"-", "l"}));
    EXPECT_TRUE(options.List_Checks);
}

TEST(CheckFindings, OrderedByLineColumnAndCheck) {
    Check::Start_Up();
    Check::Mark_Checks::Start_Up();
    Check::Check_Ref near = Check::Find("near-miss"), typo = Check::Find("keyword-typo");
    // Stops the test if a check is not found, as the findings below would otherwise carry null
    // references.
    ASSERT_NE(near, nullptr);
    ASSERT_NE(typo, nullptr);
    using Check::Findings::Finding_T;
    std::vector<Finding_T> findings = {
        {near, Check::Severity_T::Warning, 3, 1, 1, 3, "a"},  {typo, Check::Severity_T::Warning, 2, 9, 9, 2, "b"},
        {near, Check::Severity_T::Warning, 2, 9, 9, 2, "c"},  {typo, Check::Severity_T::Warning, 2, 1, 1, 2, "d"},
        {near, Check::Severity_T::Warning, 2, 9, 9, 2, "e"},
    };
    Check::Findings::Order(findings);
    std::string order;
    // Each message is a single letter, so joining them spells the resulting order in one string.
    for (const Finding_T& finding : findings) order += finding.Message;
    EXPECT_EQ(order, "dbcea");
}

TEST(CheckSarif, FileNamesAsUris) {
    static const struct {
        std::string_view Name, Uri;
    } cases[] = {
        {"src/main.c", "src/main.c"},
        {"./a-b_c~.c", "./a-b_c~.c"},
        {"/abs/x.c", "file:///abs/x.c"},
        {"a b.c", "a%20b.c"},
        {"a:b.c", "a%3Ab.c"},
        {"100%.c", "100%25.c"},
        {"\xC3\xA9t\xC3\xA9.c", "%C3%A9t%C3%A9.c"},
        {"\xFF#?.c", "%FF%23%3F.c"},
    };
    for (const auto& row : cases) EXPECT_EQ(Check::Sarif::Uri(row.Name), row.Uri) << row.Name;
}

// Valid text of two, three or four bytes per character passes through unescaped, while a tab and a
// quote get a backslash form. A byte that is not UTF-8 becomes U+FFFD, written as EF BF BD, so the
// output remains valid UTF-8: the lone E9 is replaced and the ".c" after it is kept.
TEST(CheckJson, Utf8AndReplacement) {
    static const struct {
        std::string_view Text;
        bool Valid;
        std::string_view Json;
    } cases[] = {
        {"a.c", true, "\"a.c\""},
        {"\xC3\xA9.c", true, "\"\xC3\xA9.c\""},
        {"\xE2\x82\xAC", true, "\"\xE2\x82\xAC\""},
        {"\xF0\x9F\x98\x80", true, "\"\xF0\x9F\x98\x80\""},
        {"\xE9.c", false, "\"\xEF\xBF\xBD.c\""},
        {"\xC0\xAF", false, ""},          // an overlong "/"
        {"\xED\xA0\x80", false, ""},      // a surrogate
        {"\xF4\x90\x80\x80", false, ""},  // above U+10FFFF
        {"\xC3", false, ""},              // cut short
        {"tab\tquote\"", true, "\"tab\\tquote\\\"\""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.Text));
        EXPECT_EQ(Check::Json::Is_UTF8(row.Text), row.Valid);
        // Rows without a JSON text test the validity answer alone and say nothing about how many
        // replacements a longer bad sequence yields.
        if (!row.Json.empty()) {
            EXPECT_EQ(Check::Json::String(row.Text), row.Json);
        }
    }
}

}  // namespace
