// SPDX-License-Identifier: Apache-2.0
// The engine and the mark-text parser, driven by a small test scanner: a line that starts with "code" is
// markable, a line that starts with "@" is a comment line; on either, the text after the first "@" is a
// mark text with the scanner's terminator.
#include "harness.hpp"
#include "marks-scanners.hpp"
#include "marks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace Marks::Scanners;

namespace {

class Test_Scanner_T final : public Scanner_T {
public:
    explicit Test_Scanner_T(std::string terminator) : Terminator(std::move(terminator)) {}
    bool Examine_Line(std::string_view line) const override {
        if (auto at = line.find('@'); at != std::string_view::npos) Parse_Mark(line.substr(at + 1), Terminator);
        return line.starts_with("code");
    }
    Option_Result Take_Option(std::string_view option) override { return {option == "-t", option == "-t"}; }
    bool Takes_Suffix(std::string_view suffix) const override { return suffix == "t"; }
    std::string Terminator;
};

// A line for the engine; Number 0 means the line after the previous one.
struct Line {
    std::string Text;
    Marks::Line_T Number = 0;
};

struct File {
    std::string Name;
    std::vector<Line> Lines;
};

// The registry with the scanner alone in it and the engine at start-up.
void Start_With(Test_Scanner_T& scanner) {
    Start_Up();
    Register(&scanner);
    Marks::Start_Up();
}

// Scans the files with the test scanner and returns what the engine wrote, both streams in order.
std::string Scan(const std::vector<File>& files, const std::string& terminator = "*/") {
    Harness::In_Process run;
    Test_Scanner_T scanner(terminator);
    Start_With(scanner);
    for (const auto& file : files) {
        Marks::Start_File(file.Name);
        Marks::Line_T number = 0;
        for (const auto& line : file.Lines) {
            number = line.Number != 0 ? line.Number : number + 1;
            Marks::Scan_Line(line.Text, number);
        }
        Marks::End_File();
    }
    return run.Captured().Both;
}

std::vector<Line> Lines(std::initializer_list<const char*> texts) {
    std::vector<Line> lines;
    for (const char* text : texts) lines.push_back({text});
    return lines;
}

}  // namespace

TEST(Placement, Table) {
    static const struct {
        const char* Name;
        std::vector<Line> Lines;
        Harness::Transcript Expected;
    } cases[] = {
        {"no position is here", Lines({"code", "@ m */"}), {"O:m,f.t,2,any,any"}},
        {"here on a comment line", Lines({"code", "@ here m */"}), {"O:m,f.t,2,any,here"}},
        {"here on a markable line", Lines({"code @ here m */"}), {"O:m,f.t,1,any,here"}},
        {"above before any markable line",
         Lines({"@", "@ above m */"}),
         {"E:f.t:2:No markable line above this line.", "O:m,f.t,2,any,above"}},
        {"above on the first markable line", Lines({"code @ above m */"}),
         {"E:f.t:1:No markable line above this line.", "O:m,f.t,1,any,above"}},
        {"above on a markable line refers to the previous one", Lines({"code", "@", "code @ above m */"}),
         {"O:m,f.t,1,any,above"}},
        {"below on a markable line waits for the next", Lines({"code @ below m */", "@", "code"}),
         {"O:m,f.t,3,any,below"}},
        {"below marks after the line's own results, in order",
         Lines({"code", "", "@ below a */", "", "@ below b */", "", "code @ above h g */"}),
         {"O:h,f.t,1,any,above", "O:g,f.t,1,any,above", "O:a,f.t,7,any,below", "O:b,f.t,7,any,below"}},
        {"keywords after the first name are names", Lines({"code @ here h above g */"}),
         {"O:h,f.t,1,any,here", "O:above,f.t,1,any,here", "O:g,f.t,1,any,here"}},
        {"two names, one target", Lines({"@ loop below x y */", "code"}),
         {"O:x,f.t,2,loop,below", "O:y,f.t,2,loop,below"}},
        {"below after the last markable line points past the end",
         Lines({"code", "", "", "", "", "", "", "", "", "", "@ below m */", "@"}),
         {"E:f.t:12:No markable line for 1 pending \"below\" marks.", "O:m,f.t,13,any,below"}},
        {"a relation does not change the target", Lines({"code", "@ above containing a */", "@ below spanning b */", "code"}),
         {"O:a,f.t,1,any,contain", "O:b,f.t,4,any,span"}},
        {"part and relation words",
         Lines({"@ subprogram this s */", "@ call below c */", "code", "@ loop spanning above l */"}),
         {"O:s,f.t,1,subprogram,any", "O:c,f.t,3,call,below", "O:l,f.t,3,loop,span"}},
        {"after a page break a waiting mark needs a higher number",
         {{"@ below m */", 50}, {"code", 1}, {"code", 2}, {"code", 3}, {"@", 4}},
         // The end of the file writes every stored mark, even one from a line above the last number.
         {"E:f.t:4:No markable line for 1 pending \"below\" marks.", "O:m,f.t,5,any,below"}},
        {"after a page break a higher number settles it",
         {{"@ below m */", 5}, {"@ below n */", 6}, {"code", 1}, {"code", 9}},
         {"O:m,f.t,9,any,below", "O:n,f.t,9,any,below"}},
        {"after a page break waiting marks settle one at a time, each on the first higher number",
         {{"@ below a */", 1}, {"@ below b */", 2}, {"", 1}, {"code", 2}, {"code", 3}},
         {"O:a,f.t,2,any,below", "O:b,f.t,3,any,below"}},
        {"after a page break the later of two waiting marks settles last, the earlier one first",
         {{"code", 3}, {"@ below a */", 4}, {"@ below b */", 5}, {"code", 1}, {"code", 5}, {"@", 6}, {"code", 7}},
         {"O:a,f.t,5,any,below", "O:b,f.t,7,any,below"}},
        {"quoted fields", Lines({"@ a,b x\"y \"q,r\" plain */"}),
         {"O:\"a,b\",f.t,1,any,any", "O:\"x\"\"y\",f.t,1,any,any", "O:\"q,r\",f.t,1,any,any",
          "O:plain,f.t,1,any,any"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Scan({{"f.t", c.Lines}}), Harness::Expected_Both(c.Expected)) << c.Name;
    }
}

// Every result line reads as five CSV fields: a field that holds a comma, a double quote, a line feed or a
// carriage return is quoted, except a name that is already a whole quoted field; a file name never is.
TEST(Placement, FieldsAreQuotedSoThatEveryLineHasFiveFields) {
    const struct {
        const char* Name;
        std::string File;
        std::string Mark;
        std::string Expected;
    } cases[] = {
        {"plain name and file", "f.t", "m", "m,f.t,1,any,any\n"},
        {"blanks and tabs are not quoted", "a b\t.t", "m", "m,a b\t.t,1,any,any\n"},
        {"comma in a name", "f.t", "a,b", "\"a,b\",f.t,1,any,any\n"},
        {"quote inside a name", "f.t", "x\"y", "\"x\"\"y\",f.t,1,any,any\n"},
        {"a whole quoted name stays", "f.t", "\"q,r\"", "\"q,r\",f.t,1,any,any\n"},
        {"an empty quoted name stays", "f.t", "\"\"", "\"\",f.t,1,any,any\n"},
        {"doubled quotes inside stay", "f.t", "\"a\"\"b\"", "\"a\"\"b\",f.t,1,any,any\n"},
        {"a name that only begins with a quote", "f.t", "\"x\"y", "\"\"\"x\"\"y\",f.t,1,any,any\n"},
        {"a lone quote", "f.t", "\"", "\"\"\"\",f.t,1,any,any\n"},
        {"an undoubled quote inside", "f.t", "\"a\"b\"", "\"\"\"a\"\"b\"\"\",f.t,1,any,any\n"},
        {"comma in a file name", "a,b.t", "m", "m,\"a,b.t\",1,any,any\n"},
        {"a file name that begins with a quote", "\"c,d.t", "m", "m,\"\"\"c,d.t\",1,any,any\n"},
        {"line feed in a file name", "a\nb.t", "m", "m,\"a\nb.t\",1,any,any\n"},
        {"carriage return in a file name", "a\rb.t", "m", "m,\"a\rb.t\",1,any,any\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Scan({{c.File, Lines({("@ " + c.Mark + " */").c_str()})}}), c.Expected) << c.Name;
    }
}

TEST(Placement, EachFileStartsAfresh) {
    EXPECT_EQ(Scan({{"a.t", Lines({"code", "@ below w */"})}, {"b.t", Lines({"@ above m */", "code"})}}),
              Harness::Expected_Both({"E:a.t:2:No markable line for 1 pending \"below\" marks.", "O:w,a.t,3,any,below",
                                   "E:b.t:1:No markable line above this line.", "O:m,b.t,1,any,above"}));
}

TEST(Placement, BelowTableHoldsOneHundredAndCountsTheRest) {
    static const struct {
        int Marks;
        int Stored;
        bool Report;
    } cases[] = {{100, 100, false}, {101, 100, true}, {250, 100, true}};
    for (const auto& c : cases) {
        std::vector<Line> lines;
        for (int i = 1; i <= c.Marks; ++i) lines.push_back({"@ below m" + std::to_string(i) + " */"});
        lines.push_back({"code"});
        std::string expected;
        if (c.Report) expected = "f.t:101:Too many \"below\" marks (over 100) before the next markable line.\n";
        for (int i = 1; i <= c.Stored; ++i) expected += "m" + std::to_string(i) + ",f.t," + std::to_string(c.Marks + 1) + ",any,below\n";
        EXPECT_EQ(Scan({{"f.t", lines}}), expected) << c.Marks << " marks";

        // Without a markable line the end of the file counts every mark announced, dropped ones included.
        lines.back() = {"@"};
        std::string at_end = c.Report ? "f.t:101:Too many \"below\" marks (over 100) before the next markable line.\n" : "";
        at_end += "f.t:" + std::to_string(c.Marks + 1) + ":No markable line for " + std::to_string(c.Marks) +
                  " pending \"below\" marks.\n";
        for (int i = 1; i <= c.Stored; ++i) at_end += "m" + std::to_string(i) + ",f.t," + std::to_string(c.Marks + 2) + ",any,below\n";
        EXPECT_EQ(Scan({{"f.t", lines}}), at_end) << c.Marks << " marks at the end";
    }
}

TEST(Placement, OverflowIsReportedAgainAfterAMarkableLine) {
    std::vector<Line> lines;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 101; ++i) lines.push_back({"@ below m */"});
        lines.push_back({"code"});
    }
    std::string both = Scan({{"f.t", lines}});
    EXPECT_NE(both.find("f.t:101:Too many"), std::string::npos);
    EXPECT_NE(both.find("f.t:203:Too many"), std::string::npos);
    EXPECT_EQ(std::count(both.begin(), both.end(), '\n'), 202);
}

TEST(Placement, WaitingMarkOwnsItsName) {
    Harness::In_Process run;
    Test_Scanner_T scanner("*/");
    Start_With(scanner);
    Marks::Start_File("f.t");
    Marks::Scan_Line("@", 1);
    std::string name = "original";
    Marks::Add_Mark(name, {Part_T::Any, Position_T::Below, Relation_T::Any});
    name.assign("changed!");
    Marks::Scan_Line("code", 2);
    Marks::End_File();
    EXPECT_EQ(run.Captured().Out, "original,f.t,2,any,below\n");
}

TEST(Parser, Table) {
    static const struct {
        const char* Text;
        const char* Terminator;
        Harness::Transcript Expected;
    } cases[] = {
        {"here line x */", "*/", {"O:x,f.t,1,any,here"}},
        {"x here */", "*/", {"O:x,f.t,1,any,any", "O:here,f.t,1,any,any"}},
        {"above below m */", "*/",
         {"E:f.t:1:\"below\" overrides earlier position keyword.", "O:m,f.t,2,any,below"}},
        {"loop loop m */", "*/", {"E:f.t:1:\"loop\" overrides earlier part keyword.", "O:m,f.t,1,loop,any"}},
        {"call containing spanning this m */", "*/",
         {"E:f.t:1:\"spanning\" overrides earlier relation keyword.",
          "E:f.t:1:\"this\" overrides earlier relation keyword.", "O:m,f.t,1,call,any"}},
        {"Loop m */", "*/", {"O:Loop,f.t,1,any,any", "O:m,f.t,1,any,any"}},
        {"contain span m", "*/", {"O:contain,f.t,1,any,any", "O:span,f.t,1,any,any", "O:m,f.t,1,any,any"}},
        {"loop */", "*/", {}},
        {"loop loop */", "*/", {"E:f.t:1:\"loop\" overrides earlier part keyword."}},
        {"", "*/", {}},
        {"  \t ", "*/", {}},
        {"*/ a", "*/", {}},
        {"a b */ c", "*/", {"O:a,f.t,1,any,any", "O:b,f.t,1,any,any"}},
        {"a b*/", "*/", {"O:a,f.t,1,any,any", "O:b*/,f.t,1,any,any"}},
        {"spanning loop a b", "", {"O:a,f.t,1,loop,span", "O:b,f.t,1,loop,span"}},
        {"a\tb\r", "*/", {"O:a,f.t,1,any,any", "O:b,f.t,1,any,any"}},
        {"subprogram x", "*/", {"O:x,f.t,1,subprogram,any"}},
        {"line", "*/", {}},
        // A terminator that is a keyword is a keyword until the first name.
        {"below a below b", "below", {"O:a,f.t,2,any,below"}},
        {"line a line b", "line", {"O:a,f.t,1,any,any"}},
        // Words of a keyword's size and second byte, or a keyword's first bytes, are names.
        {"loon m", "*/", {"O:loon,f.t,1,any,any", "O:m,f.t,1,any,any"}},
        {"lint m", "*/", {"O:lint,f.t,1,any,any", "O:m,f.t,1,any,any"}},
        {"hera m", "*/", {"O:hera,f.t,1,any,any", "O:m,f.t,1,any,any"}},
        {"spanninG m", "*/", {"O:spanninG,f.t,1,any,any", "O:m,f.t,1,any,any"}},
        {"containinf m", "*/", {"O:containinf,f.t,1,any,any", "O:m,f.t,1,any,any"}},
        {"sUbprogram m", "*/", {"O:sUbprogram,f.t,1,any,any", "O:m,f.t,1,any,any"}},
        {"aboveb m", "*/", {"O:aboveb,f.t,1,any,any", "O:m,f.t,1,any,any"}},
        {"belo m", "*/", {"O:belo,f.t,1,any,any", "O:m,f.t,1,any,any"}},
        {"subp_ogram m", "*/", {"O:subp_ogram,f.t,1,any,any", "O:m,f.t,1,any,any"}},
        {"subprogramm m", "*/", {"O:subprogramm,f.t,1,any,any", "O:m,f.t,1,any,any"}},
        {"this\x01 m", "*/", {"O:this\x01,f.t,1,any,any", "O:m,f.t,1,any,any"}},
    };
    for (const auto& c : cases) {
        // The mark is on line 1, a comment line; line 2 is markable and settles "below" marks.
        std::string text = std::string("@") + c.Text;
        EXPECT_EQ(Scan({{"f.t", {{text}, {"code"}}}}, c.Terminator), Harness::Expected_Both(c.Expected))
            << '"' << c.Text << "\" with terminator \"" << c.Terminator << '"';
    }
}

namespace {

// A name as a result line writes it: between double quotes, its quotes doubled, when it holds a comma or a
// quote and is not a whole quoted field already (one double quote at each end, every one between doubled).
std::string Field(const std::string& name) {
    bool whole = name.size() >= 2 && name.front() == '"' && name.back() == '"';
    for (std::size_t i = 1; whole && i + 1 < name.size(); ++i) {
        if (name[i] == '"') whole = name[++i] == '"';
    }
    if (name.find_first_of(",\"") == std::string::npos || whole) return name;
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The mark-text rule stated plainly, for the test below: the transcript of a mark text on line 1, a comment
// line with no markable line before it, followed by the markable line 2.
Harness::Transcript Plain_Parse(std::string_view text, std::string_view terminator) {
    static const struct {
        std::string_view Word;
        int Group;  // 0 part, 1 position, 2 relation, 3 the filler
        std::string_view Value;
    } keywords[] = {
        {"subprogram", 0, "subprogram"}, {"loop", 0, "loop"},   {"call", 0, "call"},
        {"here", 1, "here"},             {"above", 1, "above"}, {"below", 1, "below"},
        {"this", 2, "this"},             {"containing", 2, "contain"}, {"spanning", 2, "span"},
        {"line", 3, ""},
    };
    static constexpr std::string_view group_names[] = {"part", "position", "relation"};
    std::vector<std::string> words(1);
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!words.back().empty()) words.emplace_back();
        } else {
            words.back() += c;
        }
    }
    if (words.back().empty()) words.pop_back();

    Harness::Transcript out;
    std::string_view keys[3] = {"any", "any", "any"};
    std::size_t i = 0;
    for (; i < words.size(); ++i) {
        const auto* found = std::find_if(std::begin(keywords), std::end(keywords),
                                         [&](const auto& k) { return k.Word == words[i]; });
        if (found == std::end(keywords)) break;
        if (found->Group == 3) continue;
        if (keys[found->Group] != "any") {
            out.push_back("E:f.t:1:\"" + words[i] + "\" overrides earlier " +
                          std::string(group_names[found->Group]) + " keyword.");
        }
        keys[found->Group] = found->Value;
    }
    std::string_view where = keys[2] == "contain" || keys[2] == "span" ? keys[2] : keys[1];
    Harness::Transcript below;
    for (; i < words.size() && words[i] != terminator; ++i) {
        std::string name = Field(words[i]);
        std::string tail = "," + std::string(keys[0]) + "," + std::string(where);
        if (keys[1] == "below") {
            below.push_back("O:" + name + ",f.t,2" + tail);
        } else {
            if (keys[1] == "above") out.push_back("E:f.t:1:No markable line above this line.");
            out.push_back("O:" + name + ",f.t,1" + tail);
        }
    }
    out.insert(out.end(), below.begin(), below.end());
    return out;
}

}  // namespace

// The parser against the plain rule on generated mark texts of up to 70 bytes, across the size up to which
// a text is split in fixed-size steps: runs of blanks, keywords and near misses, the terminator, and names
// of every size from 1 to 20 with bytes that need quotes or look like blanks.
TEST(Parser, GeneratedTextsFollowThePlainRule) {
    static constexpr std::string_view pieces[] = {
        "subprogram", "loop", "call", "here", "above", "below", "this", "containing", "spanning", "line",
        "loops",      "lint", "Here", "*/",   "*/x",   "\"q",   "a,b",  "x\"y",     "\f",        "\v",
        "\x80\xff",   "/*",
    };
    static constexpr std::string_view blanks[] = {" ", "\t", "\r", "\n", "  ", " \t ", "\r\n"};
    std::uint64_t state = 2024;
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state >> 33);
    };
    for (int round = 0; round < 4000; ++round) {
        std::size_t size = next() % 71;
        std::string text = next() % 2 ? std::string(blanks[next() % std::size(blanks)]) : "";
        while (text.size() < size) {
            if (next() % 2) {
                text += pieces[next() % std::size(pieces)];
            } else {
                std::size_t length = 1 + next() % 20;
                for (std::size_t j = 0; j < length; ++j) text += "abcxyz09_,\"."[next() % 12];
            }
            text += blanks[next() % std::size(blanks)];
        }
        text.resize(size);  // the cut may end the text inside a word
        const char* terminator = next() % 8 == 0 ? "" : "*/";
        ASSERT_EQ(Scan({{"f.t", {{"@" + text}, {"code"}}}}, terminator),
                  Harness::Expected_Both(Plain_Parse(text, terminator)))
            << "round " << round << ": \"" << text << "\" with terminator \"" << terminator << '"';
    }
}

// Names of every size up to 40, plain or with a byte that needs quotes at the start, inside or at the end,
// written at once and after waiting: the short ones are copied in fixed-size steps.
TEST(Placement, NamesOfEverySizeAreWrittenWhole) {
    for (std::size_t size = 1; size <= 40; ++size) {
        for (char special : {'\0', ',', '"'}) {
            for (std::size_t at : {std::size_t(0), size / 2, size - 1}) {
                std::string name;
                for (std::size_t i = 0; i < size; ++i) name += static_cast<char>('a' + i % 26);
                if (special != '\0') name[at] = special;
                std::string field = Field(name);
                Harness::In_Process run;
                Test_Scanner_T scanner("*/");
                Start_With(scanner);
                Marks::Start_File("f.t");
                Marks::Scan_Line("@", 7);
                Marks::Add_Mark(name, {Part_T::Any, Position_T::Here, Relation_T::Any});
                Marks::Add_Mark(name, {Part_T::Call, Position_T::Below, Relation_T::Span});
                Marks::Scan_Line("code", 8);
                Marks::End_File();
                EXPECT_EQ(run.Captured().Out, field + ",f.t,7,any,here\n" + field + ",f.t,8,call,span\n")
                    << "size " << size << ", byte " << int(special) << " at " << at;
            }
        }
    }
}

// Line numbers of every count of digits, each at both ends of its range, and past 2^31.
TEST(Placement, LineNumbersOfEveryLength) {
    std::vector<Marks::Line_T> numbers = {1, 2147483647, 2147483648, 9223372036854775807};
    for (Marks::Line_T power = 10;; power *= 10) {
        numbers.insert(numbers.end(), {power - 1, power, power + 1});
        if (power == 1000000000000000000) break;  // the last power of ten below 2^63
    }
    for (Marks::Line_T number : numbers) {
        // Two marks on one line share its digits; the next line has its own.
        std::string expected = "m,f.t," + std::to_string(number) + ",any,any\n";
        expected += expected;
        if (number < 9223372036854775807) expected += "n,f.t," + std::to_string(number + 1) + ",any,any\n";
        std::vector<Line> lines = {{"@ m m */", number}};
        if (number < 9223372036854775807) lines.push_back({"@ n */", number + 1});
        EXPECT_EQ(Scan({{"f.t", lines}}), expected) << number;
    }
}
