// SPDX-License-Identifier: Apache-2.0
// scrivel-check end to end: the built command on fixture files, its standard output, standard error, both
// streams in one pipe and its exit status, byte for byte. For each check the fault and the near cases that
// must stay silent; then the formats, the lists of files, the options and the bundled examples.
#include "harness.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Check_Case {
    const char* Name;
    std::vector<std::string> Args;
    std::vector<Harness::Fixture_File> Files;
    std::string Out;
    int Status;
    std::string Err = "";
    std::string Input = "";  // a fixture file as standard input
};

void Run_Check_Cases(const std::vector<Check_Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Harness::Run_Result result = Harness::Run_Program(SCRIVEL_CHECK_BINARY, c.Args, c.Files, {}, c.Input);
        EXPECT_EQ(result.Out, c.Out);
        EXPECT_EQ(result.Err, c.Err);
        EXPECT_EQ(result.Both, c.Err + c.Out);
        EXPECT_EQ(result.Status, c.Status);
    }
}

// The rules of the SARIF log: every check, in the order of --list-checks, disabled ones too.
const std::string Sarif_Rules =
    "{\"id\":\"keyword-typo\",\"shortDescription\":{\"text\":\"a first name that looks like a misspelt keyword, "
    "or a keyword after the first name.\"},\"defaultConfiguration\":{\"level\":\"warning\"}},\n"
    "{\"id\":\"no-name\",\"shortDescription\":{\"text\":\"a mark with no name, which gives no result.\"},"
    "\"defaultConfiguration\":{\"level\":\"warning\"}},\n"
    "{\"id\":\"terminator-joined\",\"shortDescription\":{\"text\":\"a name that holds the terminator, which then "
    "did not end the mark.\"},\"defaultConfiguration\":{\"level\":\"warning\"}},\n"
    "{\"id\":\"duplicate-name\",\"shortDescription\":{\"text\":\"a name given twice in one file.\"},"
    "\"defaultConfiguration\":{\"level\":\"warning\"}},\n"
    "{\"id\":\"scrivel-diagnostic\",\"shortDescription\":{\"text\":\"a message of scrivel's own; a file that "
    "cannot be found or opened is an error.\"},\"defaultConfiguration\":{\"level\":\"warning\"}},\n"
    "{\"id\":\"near-miss\",\"shortDescription\":{\"text\":\"a mark tag in a form the scanner does not take, or "
    "after other text.\"},\"defaultConfiguration\":{\"level\":\"warning\"}},\n"
    "{\"id\":\"byte-order-mark\",\"shortDescription\":{\"text\":\"a file that begins with a UTF-8 byte order "
    "mark.\"},\"defaultConfiguration\":{\"level\":\"warning\"}},\n"
    "{\"id\":\"page-break\",\"shortDescription\":{\"text\":\"a file with page breaks, where scrivel's line "
    "numbers restart.\"},\"defaultConfiguration\":{\"level\":\"note\"}},\n"
    "{\"id\":\"target-in-comment\",\"shortDescription\":{\"text\":\"an above or below mark whose target line lies "
    "in a comment (C and Ada formats only).\"},\"defaultConfiguration\":{\"level\":\"warning\"}},\n"
    "{\"id\":\"part-mismatch\",\"shortDescription\":{\"text\":\"a loop, call or subprogram mark whose target line "
    "holds no such part (C and Ada formats only; not containing, spanning).\"},\"defaultConfiguration\":{\"level\":"
    "\"warning\"}}";

constexpr const char* Usage =
    "Usage: scrivel-check [--format=text|json|sarif] [--disable=CHECK[,CHECK...]] [--files0-from=FILE]... "
    "[ARGUMENTS...]\n";

TEST(CheckE2E, MarkChecks) {
    Run_Check_Cases({
        {"keyword-typo: a slip of the first word, a keyword after the first name; a lone name is silent",
         {"t.c"},
         {{"t.c", "/**Mark lopp below outer */\nint x;\n/**Mark loop below inner */\nfor (;;) {}\n"
                  "/**Mark here loop1 */\n/**Mark x below */\nint y;\n/**Mark y below */\nint w;\n"}},
         "t.c:1:9: warning: \"lopp\" is no keyword, so it and every word after it are names; did you mean \"loop\"? "
         "[keyword-typo]\n"
         "t.c:6:11: warning: \"below\" comes after the first name \"x\", so it is a name, not a keyword; write the "
         "keywords before the names [keyword-typo]\n"
         "t.c:8:11: warning: \"below\" comes after the first name \"y\", so it is a name, not a keyword; write the "
         "keywords before the names [keyword-typo]\n",
         1},
        {"no-name: keywords only, or nothing; a name is silent",
         {"n.c"},
         {{"n.c", "/**Mark loop below */\n/**Mark */\n/**Mark x */\nint z;\n"}},
         "n.c:1:1: warning: the mark has keywords but no name, so it gives no result; write a name after the keywords "
         "[no-name]\n"
         "n.c:2:1: warning: the mark has no name, so it gives no result; write a name after the tag [no-name]\n",
         1},
        {"terminator-joined: in C; Ada has no terminator",
         {"j.c", "j.adb"},
         {{"j.c", "  /**Mark here x*/\n/**Mark here y */\n"}, {"j.adb", "---Mark here x*/\n"}},
         "j.c:1:17: warning: \"x*/\" holds the terminator \"*/\", which ends a mark only as a word of its own, so the "
         "name is \"x*/\" and the text ran on; put a blank before \"*/\" [terminator-joined]\n",
         1},
        {"duplicate-name: twice in a file, in one mark too; two files may share a name",
         {"d.c", "e.c"},
         {{"d.c", "/**Mark here a */\n/**Mark here b */\n/**Mark here a c c */\n"}, {"e.c", "/**Mark here a */\n"}},
         "d.c:3:14: warning: \"a\" is already a name on line 1; a name stands for one place of the file, so rename "
         "one of the two [duplicate-name]\n"
         "d.c:3:18: warning: \"c\" is already a name on line 3; a name stands for one place of the file, so rename "
         "one of the two [duplicate-name]\n",
         1},
        {"near-miss: the issue's forms in C and Ada; prose is silent",
         {"m.c", "m.adb"},
         {{"m.c", "/** Mark loop below spaced */\n/**mark loop below x */\n    f(); /**Mark here trailing */\n"
                  "// /**Mark call below in_cxx */\n/* bookmark */\n/* Marks are set here */\n"
                  "/* Mark the entry as read */\n"},
          {"m.adb", "--- Mark here a\n---MARK here b\n--Mark here c\nX := 1; ---Mark here d\n"
                    "-- Mark the entry as read\n--  Marks are fine\n"}},
         "m.c:1:1: warning: \"/** Mark\" is no mark tag, so this is a plain comment: the tag is \"/**Mark\", without "
         "blanks inside [near-miss]\n"
         "m.c:2:1: warning: \"/**mark\" is no mark tag, so this is a plain comment: the tag is \"/**Mark\", in this "
         "letter case [near-miss]\n"
         "m.c:3:10: warning: the mark tag \"/**Mark\" stands after other text, so the scanner does not read it: only a "
         "tag that begins a line opens a mark; put the mark on a line of its own [near-miss]\n"
         "m.c:4:4: warning: the mark tag \"/**Mark\" stands after other text, so the scanner does not read it: only a "
         "tag that begins a line opens a mark; put the mark on a line of its own [near-miss]\n"
         "m.adb:1:1: warning: \"--- Mark\" is no mark tag, so this is a plain comment: the tag is \"---Mark\", "
         "without blanks inside [near-miss]\n"
         "m.adb:2:1: warning: \"---MARK\" is no mark tag, so this is a plain comment: the tag is \"---Mark\", in this "
         "letter case [near-miss]\n"
         "m.adb:3:1: warning: \"--Mark\" is no mark tag, so this is a plain comment: the tag is \"---Mark\", with "
         "three dashes [near-miss]\n"
         "m.adb:4:9: warning: the mark tag \"---Mark\" stands after other text, so the scanner does not read it: only "
         "a tag that begins a line opens a mark; put the mark on a line of its own [near-miss]\n",
         1},
        {"near-miss: an option-defined tag after other text",
         {"-com=#", "-pre=#Mark", "deploy.sh"},
         {{"deploy.sh", "#Mark here a\nmake; #Mark here b\n# Mark the entry\n"}},
         "deploy.sh:2:7: warning: the mark tag \"#Mark\" stands after other text, so the scanner does not read it: "
         "only a tag that begins a line opens a mark; put the mark on a line of its own [near-miss]\n",
         1},
        {"byte-order-mark: at the start only; the tag after it is no near miss",
         {"b.c", "c.c"},
         {{"b.c", "\xEF\xBB\xBF/**Mark here bom */\nint a;\n"}, {"c.c", "int a; /* \xEF\xBB\xBF */\n"}},
         "b.c:1:1: warning: the file begins with a UTF-8 byte order mark, which scrivel reads as text of the first "
         "line, so a mark there is not read; save the file without it [byte-order-mark]\n",
         1},
        {"page-break: a note, which never fails a run; later findings say scrivel's number",
         {"p.c"},
         {{"p.c", "int a;\n\f/**Mark here x */\nint b;\n\f\n"}},
         "p.c:2:1: note: a page break: scrivel's line numbers restart at 1 here, unlike the compiler's and the "
         "editor's, so its results after this line give other numbers (scrivel numbers this line 1) [page-break]\n",
         0},
        {"page-break: the findings after it",
         {"q.c"},
         {{"q.c", "int a;\nint b;\n\fint c;\n/**Mark x below */\nint d;\n"}},
         "q.c:3:1: note: a page break: scrivel's line numbers restart at 1 here, unlike the compiler's and the "
         "editor's, so its results after this line give other numbers (scrivel numbers this line 1) [page-break]\n"
         "q.c:4:11: warning: \"below\" comes after the first name \"x\", so it is a name, not a keyword; write the "
         "keywords before the names (scrivel numbers this line 2) [keyword-typo]\n",
         1},
        {"a clean file: nothing, status 0",
         {"ok.c", "ok.adb"},
         {{"ok.c", "/**Mark loop below outer */\nfor (;;) {}\n"}, {"ok.adb", "---Mark subprogram below p\nprocedure P;\n"}},
         "",
         0},
    });
}

// The checks of the code a mark names: the fault in C and Ada, the marks they leave alone, the formats they
// leave alone, and one check without the other.
TEST(CheckE2E, CodeChecks) {
    const std::string long_loop = "for (;;) { " + std::string(2500, 'x') + " }\n";
    Run_Check_Cases({
        {"target-in-comment: a below mark names the code after the comment, an above mark the code before it",
         {"c.c"},
         {{"c.c", "/**Mark below start */\n/* The queue,\n   kept in order\n*/\nint queue;\nint size; /* its size,\n"
                  "   counted */\n/**Mark above end */\nint more;\n/**Mark loop below fill */\n"
                  "for (int i = 0; i < 3; ++i) {}\n"}},
         "c.c:1:1: warning: the target, line 3, is inside a comment; the first code line after it is line 5: put the "
         "mark right above that line [target-in-comment]\n"
         "c.c:8:1: warning: the target, line 7, is inside a comment; the last code line before it is line 6: put the "
         "mark right below that line [target-in-comment]\n",
         1},
        {"part-mismatch in C: no part word, this; a mark of two names once; any, containing and here unchecked",
         {"p.c"},
         {{"p.c", "int main(void) {\n    /**Mark loop below outer inner */\n    total = f(1);\n"
                  "    /**Mark call below c1 */\n    x = 1;\n    /**Mark subprogram this below s1 */\n    x = 2;\n"
                  "    /**Mark subprogram containing below s2 */\n    x = 3;\n    /**Mark below a1 */\n    x = 4;\n"
                  "    /**Mark loop here h1 */\n    /**Mark call below c2 */\n    g(x);\n}\n"}},
         "p.c:2:5: warning: no loop begins on line 3, the target; it holds a call: did you mean \"call\"? "
         "[part-mismatch]\n"
         "p.c:4:5: warning: line 5, the target, holds no call; is the mark on the call's own line? [part-mismatch]\n"
         "p.c:6:5: warning: no subprogram's declaration or body begins on line 7, the target; is the mark on the "
         "subprogram's own line? [part-mismatch]\n",
         1},
        {"part-mismatch in Ada",
         {"p.adb"},
         {{"p.adb", "procedure Main is\n---Mark loop below l1\n   procedure Inner;\n---Mark call below c1\n"
                    "   X : Integer := 0;\nbegin\n---Mark loop below l2\n   for I in 1 .. 3 loop\n      null;\n"
                    "   end loop;\nend Main;\n"}},
         "p.adb:2:1: warning: no loop begins on line 3, the target; a subprogram begins there: did you mean "
         "\"subprogram\"? [part-mismatch]\n"
         "p.adb:4:1: warning: line 5, the target, holds no call; is the mark on the call's own line? "
         "[part-mismatch]\n",
         1},
        {"a target line in pieces: read whole",
         {"long.c"},
         {{"long.c", long_loop + "/**Mark loop above ll */\n/**Mark call above lc */\n"}},
         "long.c:1:1: warning: Source-file line is too long (over 2000 characters). [scrivel-diagnostic]\n"
         "long.c:3:1: warning: line 1, the target, holds no call; a loop begins there: did you mean \"loop\"? "
         "[part-mismatch]\n",
         1},
        {"a format of the options' own is not read, whatever its tag",
         {"-com=/*", "-pre=/**Mark", "o.sql", "-com=--", "-pre=---Mark", "o.ads"},
         {{"o.sql", "int a;\n/**Mark loop below x */\nint b;\n/* a\n   b */\n"},
          {"o.ads", "---Mark loop below p\nprocedure P;\n"}},
         "",
         0},
        {"one check without the other; after a page break the mark's line in scrivel's numbers",
         {"--disable=target-in-comment", "pb.c"},
         {{"pb.c", "int a;\n\f/**Mark loop below x */\nint b;\n/**Mark below y */\n/* a\n   b */\nint c;\n"}},
         "pb.c:2:1: note: a page break: scrivel's line numbers restart at 1 here, unlike the compiler's and the "
         "editor's, so its results after this line give other numbers (scrivel numbers this line 1) [page-break]\n"
         "pb.c:2:1: warning: no loop begins on line 3, the target; is the mark on the loop's own line? (scrivel "
         "numbers this line 1) [part-mismatch]\n",
         1},
        {"the other one",
         {"--disable=part-mismatch,page-break", "pb.c"},
         {{"pb.c", "int a;\n\f/**Mark loop below x */\nint b;\n/**Mark below y */\n/* a\n   b */\nint c;\n"}},
         "pb.c:4:1: warning: the target, line 6, is inside a comment; the first code line after it is line 7: put "
         "the mark right above that line (scrivel numbers this line 3) [target-in-comment]\n",
         1},
    });
}

// Marks that give no result ask nothing, and keep no later mark from its finding: an "above" mark with no
// line above it, and the "below" marks past the engine's capacity.
TEST(CheckE2E, CodeChecksOfMarksWithoutResult) {
    std::string text = "/**Mark loop above first */\nint a;\n";
    std::string expected = "t.c:1:1: warning: No markable line above this line. [scrivel-diagnostic]\n";
    for (int i = 0; i < 150; ++i) {
        text += "/**Mark loop below m" + std::to_string(i) + " */\n";
        if (i < 100) {
            expected += "t.c:" + std::to_string(i + 3) +
                        ":1: warning: no loop begins on line 153, the target; is the mark on the loop's own line? "
                        "[part-mismatch]\n";
        }
        if (i == 100) {
            expected += "t.c:103:1: warning: Too many \"below\" marks (over 100) before the next markable line. "
                        "[scrivel-diagnostic]\n";
        }
    }
    text += "x = 1;\n/**Mark loop below z */\ny = 2;\n";
    expected += "t.c:154:1: warning: no loop begins on line 155, the target; is the mark on the loop's own line? "
                "[part-mismatch]\n";
    Harness::Run_Result result = Harness::Run_Program(SCRIVEL_CHECK_BINARY, {"t.c"}, {{"t.c", text}});
    EXPECT_EQ(result.Out, expected);
    EXPECT_EQ(result.Status, 1);
}

// A comment "scrivel-check: ignore" on the mark's line (in C after its terminator) or the line before silences
// the checks it names for that mark: left out of the text form, kept as suppressed in JSON and SARIF, and
// failing no run.
TEST(CheckE2E, SilencedFindings) {
    const std::vector<Harness::Fixture_File> files = {
        {"s.c", "void f(void) {\n    // scrivel-check: ignore part-mismatch\n    /**Mark loop below a */\n    x = 1;\n"
                "    /**Mark loop below b */ /* scrivel-check: ignore target-in-comment,part-mismatch */\n    x = 2;\n"
                "    /**Mark loop below c */ // scrivel-check: ignore target-in-comment\n    x = 3;\n"
                "    // scrivel-check: ignore part-mismatch\n\n    /**Mark loop below d */\n    x = 4;\n"
                "    y = \"/* scrivel-check: ignore part-mismatch\";\n    /**Mark loop below e */\n    x = 5;\n"
                "    /* why:\n       scrivel-check: ignore part-mismatch */\n    /**Mark loop below f */\n"
                "    x = 6;\n}\n"},
        {"s.adb", "-- scrivel-check: ignore part-mismatch\n---Mark loop below a\nX := F (1);\n"
                  "---Mark loop below b -- scrivel-check: ignore part-mismatch\nX := F (2);\n"},
        {"quiet.c", "// scrivel-check: ignore part-mismatch\n/**Mark loop below q */\nx = 1;\n"},
    };
    Run_Check_Cases({
        {"text: only the findings not silenced",
         {"s.c", "s.adb"},
         files,
         "s.c:7:5: warning: no loop begins on line 8, the target; is the mark on the loop's own line? "
         "[part-mismatch]\n"
         "s.c:11:5: warning: no loop begins on line 12, the target; is the mark on the loop's own line? "
         "[part-mismatch]\n"
         "s.c:14:5: warning: no loop begins on line 15, the target; is the mark on the loop's own line? "
         "[part-mismatch]\n"
         "s.adb:4:1: warning: no loop begins on line 5, the target; it holds a call: did you mean \"call\"? "
         "[part-mismatch]\n",
         1},
        {"text: a silenced finding fails no run",
         {"quiet.c"},
         files,
         "",
         0},
        {"json: a silenced finding says so",
         {"--format=json", "quiet.c"},
         files,
         "{\"file\":\"quiet.c\",\"line\":2,\"column\":1,\"scrivel_line\":2,\"severity\":\"warning\",\"check\":"
         "\"part-mismatch\",\"message\":\"no loop begins on line 3, the target; is the mark on the loop's own "
         "line?\",\"suppressed\":true}\n",
         0},
        {"sarif: a silenced finding is suppressed in the source",
         {"--format=sarif", "--disable=keyword-typo,no-name,terminator-joined,duplicate-name,scrivel-diagnostic,"
                            "near-miss,byte-order-mark,page-break,target-in-comment", "quiet.c"},
         files,
         "{\"version\":\"2.1.0\",\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"runs\":[{\"tool\":"
         "{\"driver\":{\"name\":\"scrivel-check\",\"version\":\"" SCRIVEL_TEST_VERSION "\",\"semanticVersion\":\""
         SCRIVEL_TEST_VERSION "\",\"rules\":[\n" + Sarif_Rules +
             "]}},\"columnKind\":\"unicodeCodePoints\",\"results\":[\n"
         "{\"ruleId\":\"part-mismatch\",\"ruleIndex\":9,\"level\":\"warning\",\"message\":{\"text\":\"no loop "
         "begins on line 3, the target; is the mark on the loop's own line?\"},\"locations\":[{\"physicalLocation\":"
         "{\"artifactLocation\":{\"uri\":\"quiet.c\"},\"region\":{\"startLine\":2,\"startColumn\":1}}}],"
         "\"suppressions\":[{\"kind\":\"inSource\"}]}\n"
         "]}]}\n",
         0},
    });
    // Every finding of s.c and s.adb in JSON, silenced or not: the mark's line and whether it is silenced.
    Harness::Run_Result json = Harness::Run_Program(SCRIVEL_CHECK_BINARY, {"--format=json", "s.c", "s.adb"}, files);
    auto field = [](const std::string& line, const std::string& key) {
        std::size_t at = line.find("\"" + key + "\":") + key.size() + 3;
        return line.substr(at, line.find(',', at) - at);
    };
    std::vector<std::string> seen;
    std::istringstream lines(json.Out);
    for (std::string line; std::getline(lines, line);) {
        seen.push_back(field(line, "file") + ":" + field(line, "line") +
                       (line.ends_with(",\"suppressed\":true}") ? " suppressed" : ""));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"\"s.c\":3 suppressed", "\"s.c\":5 suppressed", "\"s.c\":7",
                                              "\"s.c\":11", "\"s.c\":14", "\"s.c\":18 suppressed",
                                              "\"s.adb\":2 suppressed", "\"s.adb\":4"}));
    EXPECT_EQ(json.Status, 1);
}

TEST(CheckE2E, ScrivelsOwnMessages) {
    Run_Check_Cases({
        {"messages of a file at their lines, of no file under the command's name, in the order of the arguments",
         {"d.c", "nope.c", "-x", "api.h"},
         {{"d.c", "/**Mark above below m */\n/**Mark below x */\n"}, {"api.h", "/**Mark here api */\n"}},
         "d.c:1:1: warning: \"below\" overrides earlier position keyword. [scrivel-diagnostic]\n"
         "d.c:2:1: warning: No markable line for 2 pending \"below\" marks. [scrivel-diagnostic]\n"
         "nope.c:1:1: error: Cannot find this file. [scrivel-diagnostic]\n"
         "scrivel-check:1:1: warning: Option \"-x\" not recognized. [scrivel-diagnostic]\n"
         "api.h:1:1: warning: No format chosen. [scrivel-diagnostic]\n",
         1},
        {"an over-long line: the pieces' columns add up",
         {"long.c"},
         {{"long.c", std::string(2000, 'x') + " /**Mark here y*/\n"}},
         "long.c:1:1: warning: Source-file line is too long (over 2000 characters). [scrivel-diagnostic]\n"
         "long.c:1:2016: warning: \"y*/\" holds the terminator \"*/\", which ends a mark only as a word of its own, "
         "so the name is \"y*/\" and the text ran on; put a blank before \"*/\" [terminator-joined]\n",
         1},
        {"binary bytes and NUL: at most a finding, and the run goes on",
         {"bin.c", "ok.c"},
         {{"bin.c", std::string("\x7f" "ELF\0\0\x01\n\0/**Mark\0here x */\n", 27)}, {"ok.c", "/**Mark */\n"}},
         "bin.c:2:2: warning: the mark tag \"/**Mark\" stands after other text, so the scanner does not read it: only "
         "a tag that begins a line opens a mark; put the mark on a line of its own [near-miss]\n"
         "ok.c:1:1: warning: the mark has no name, so it gives no result; write a name after the tag [no-name]\n",
         1},
    });
}

TEST(CheckE2E, Formats) {
    Run_Check_Cases({
        {"json: one object a finding; a name that is not UTF-8 comes with its bytes",
         {"--format=json", "p.c", "\xE9.c"},
         {{"p.c", "int a;\n\f/**Mark x below */\nint b;\n"}},
         "{\"file\":\"p.c\",\"line\":2,\"column\":1,\"scrivel_line\":1,\"severity\":\"note\",\"check\":\"page-break\","
         "\"message\":\"a page break: scrivel's line numbers restart at 1 here, unlike the compiler's and the "
         "editor's, so its results after this line give other numbers (scrivel numbers this line 1)\"}\n"
         "{\"file\":\"p.c\",\"line\":2,\"column\":11,\"scrivel_line\":1,\"severity\":\"warning\",\"check\":"
         "\"keyword-typo\",\"message\":\"\\\"below\\\" comes after the first name \\\"x\\\", so it is a name, not a "
         "keyword; write the keywords before the names (scrivel numbers this line 1)\"}\n"
         "{\"file\":\"\xEF\xBF\xBD.c\",\"file_bytes\":[233,46,99],\"line\":1,\"column\":1,\"scrivel_line\":null,"
         "\"severity\":\"error\",\"check\":\"scrivel-diagnostic\",\"message\":\"Cannot find this file.\"}\n",
         1},
        {"sarif: the head, the rules, one result with its place, the tail",
         {"--format=sarif", "--disable=keyword-typo,no-name,terminator-joined,duplicate-name,near-miss,"
                            "byte-order-mark,page-break,target-in-comment,part-mismatch", "a b.c"},
         {},
         "{\"version\":\"2.1.0\",\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"runs\":[{\"tool\":"
         "{\"driver\":{\"name\":\"scrivel-check\",\"version\":\"" SCRIVEL_TEST_VERSION "\",\"semanticVersion\":\""
         SCRIVEL_TEST_VERSION "\",\"rules\":[\n" + Sarif_Rules + "]}},\"columnKind\":"
         "\"unicodeCodePoints\",\"results\":[\n"
         "{\"ruleId\":\"scrivel-diagnostic\",\"ruleIndex\":4,\"level\":\"error\",\"message\":{\"text\":\"Cannot find "
         "this file.\"},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"a%20b.c\"},\"region\":"
         "{\"startLine\":1,\"startColumn\":1}}}]}\n"
         "]}]}\n",
         1},
    });
}

TEST(CheckE2E, ListsOfFiles) {
    Run_Check_Cases({
        {"a list, after the arguments and with their format; a last name without its NUL counts",
         {"--files0-from=list", "-c"},
         {{"list", std::string("a.h\0\0-b.h", 9)}, {"a.h", "/**Mark x below */\nint a;\n"},
          {"-b.h", "/**Mark loop below */\nint b;\n"}},
         "a.h:1:11: warning: \"below\" comes after the first name \"x\", so it is a name, not a keyword; write the "
         "keywords before the names [keyword-typo]\n"
         "-b.h:1:1: warning: the mark has keywords but no name, so it gives no result; write a name after the keywords "
         "[no-name]\n",
         1},
        {"standard input",
         {"--files0-from=-"},
         {{"list", std::string("a.c\0missing.c\0", 14)}, {"a.c", "/**Mark */\n"}},
         "a.c:1:1: warning: the mark has no name, so it gives no result; write a name after the tag [no-name]\n"
         "missing.c:1:1: error: Cannot find this file. [scrivel-diagnostic]\n",
         1, "", "list"},
        {"a list that cannot be opened ends the run before it begins",
         {"--files0-from=nolist", "a.c"},
         {{"a.c", "/**Mark */\n"}},
         "",
         2,
         std::string("scrivel-check: cannot open the list nolist: No such file or directory\n") + Usage},
    });
}

TEST(CheckE2E, OwnOptions) {
    std::string help = Harness::Run_Program(SCRIVEL_CHECK_BINARY, {"--help"}, {}).Out;
    EXPECT_EQ(help.substr(0, help.find('\n') + 1), Usage);
    Run_Check_Cases({
        {"--version", {"--version"}, {}, "scrivel-check " SCRIVEL_TEST_VERSION "\n", 0},
        {"--disable: the check finds nothing",
         {"--disable=no-name,near-miss", "n.c"},
         {{"n.c", "/**Mark */\n/** Mark x */\n/**Mark a a */\n"}},
         "n.c:3:11: warning: \"a\" is already a name on line 3; a name stands for one place of the file, so rename "
         "one of the two [duplicate-name]\n",
         1},
        {"an unknown check", {"--disable=nope", "n.c"}, {}, "", 2,
         std::string("scrivel-check: no check is named \"nope\" (--list-checks lists them)\n") + Usage},
        {"an unknown option", {"--nope"}, {}, "", 2, std::string("scrivel-check: unknown option \"--nope\"\n") + Usage},
        {"a bad format", {"--format=xml"}, {}, "", 2,
         std::string("scrivel-check: unknown format \"xml\" (text, json or sarif)\n") + Usage},
        {"after scrivel's first argument a -- option is scrivel's", {"n.c", "--format=json"},
         {{"n.c", "int n;\n"}},
         "scrivel-check:1:1: warning: Option \"--format=json\" not recognized. [scrivel-diagnostic]\n", 1},
        {"no arguments: nothing", {}, {}, "", 0},
    });
}

// The reader hands on only the lines a check wants and passes the others in bulk: in a file of several
// blocks, the near misses, the page break and the byte order mark are found wherever they stand, also when
// the checks of the code, which read every line, are on.
TEST(CheckE2E, FindingsAmongLinesPassedInBulk) {
    std::string filler;
    for (int i = 0; i < 10000; ++i) filler += "    total += work(i); /* fork */\n";  // 10,000 lines of 34 bytes
    std::string text = "\xEF\xBB\xBFint a;\n" + filler + "/** Mark x */\n" + filler + "\fint b;\n" + filler +
                       "  f(); /**Mark y */\n" + filler;
    for (const char* option : {"--disable=target-in-comment,part-mismatch", "--format=text"}) {
        SCOPED_TRACE(option);
        Harness::Run_Result result = Harness::Run_Program(SCRIVEL_CHECK_BINARY, {option, "big.c"}, {{"big.c", text}});
        EXPECT_EQ(result.Out,
                  "big.c:1:1: warning: the file begins with a UTF-8 byte order mark, which scrivel reads as text of "
                  "the first line, so a mark there is not read; save the file without it [byte-order-mark]\n"
                  "big.c:10002:1: warning: \"/** Mark\" is no mark tag, so this is a plain comment: the tag is "
                  "\"/**Mark\", without blanks inside [near-miss]\n"
                  "big.c:20003:1: note: a page break: scrivel's line numbers restart at 1 here, unlike the compiler's "
                  "and the editor's, so its results after this line give other numbers (scrivel numbers this line 1) "
                  "[page-break]\n"
                  "big.c:30004:8: warning: the mark tag \"/**Mark\" stands after other text, so the scanner does not "
                  "read it: only a tag that begins a line opens a mark; put the mark on a line of its own (scrivel "
                  "numbers this line 10002) [near-miss]\n");
        EXPECT_EQ(result.Status, 1);
    }
}

// A tag of an option-defined format without the word "mark" in it: its near forms are found among the lines
// passed in bulk as well, with the checks of the code on and off.
TEST(CheckE2E, NearFormsOfAnOwnTagAmongLinesPassedInBulk) {
    std::string filler;
    for (int i = 0; i < 10000; ++i) filler += "echo step # fork\n";
    const std::string text = "#Ta here a\n" + filler + "#ta here b\n" + filler + "x; #Ta here c\n" + filler;
    for (const char* option : {"--disable=target-in-comment,part-mismatch", "--format=text"}) {
        SCOPED_TRACE(option);
        Harness::Run_Result result =
            Harness::Run_Program(SCRIVEL_CHECK_BINARY, {option, "-com=#", "-pre=#Ta", "own.sh"}, {{"own.sh", text}});
        EXPECT_EQ(result.Out,
                  "own.sh:10002:1: warning: \"#ta\" is no mark tag, so this is a plain comment: the tag is \"#Ta\", "
                  "in this letter case [near-miss]\n"
                  "own.sh:20003:4: warning: the mark tag \"#Ta\" stands after other text, so the scanner does not "
                  "read it: only a tag that begins a line opens a mark; put the mark on a line of its own "
                  "[near-miss]\n");
        EXPECT_EQ(result.Status, 1);
    }
}

// On the bundled examples the only findings are the two diagnostics they provoke on purpose.
TEST(CheckE2E, BundledExamples) {
    const std::string examples = SCRIVEL_EXAMPLES;
    std::ifstream in(examples + "/arguments");
    std::vector<std::string> args;
    for (std::string word; in >> word;) args.push_back(word);
    Harness::Run_Result result = Harness::Run_Program(SCRIVEL_CHECK_BINARY, args, {}, {false, examples});
    EXPECT_EQ(result.Out,
              "main.c:25:1: warning: No markable line for 1 pending \"below\" marks. [scrivel-diagnostic]\n"
              "queue.adb:2:1: warning: No markable line above this line. [scrivel-diagnostic]\n");
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Status, 1);
}

}  // namespace
