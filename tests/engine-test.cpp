// The engine and the mark-text parser, driven by a small test scanner: a line that starts with "code" is
// markable, a line that starts with "@" is a comment line; on either, the text after the first "@" is a
// mark text with the scanner's terminator.
#include "harness.hpp"
#include "marks-scanners.hpp"
#include "marks.hpp"

#include <gtest/gtest.h>

#include <string>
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

// Scans the files with the test scanner and returns what the engine wrote, both streams in order.
std::string Scan(const std::vector<File>& files, const std::string& terminator = "*/") {
    Harness::In_Process run;
    Test_Scanner_T scanner(terminator);
    Start_Up();
    Register(&scanner);
    Marks::Start_Up();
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
        {"quoted fields", Lines({"@ a,b x\"y \"q,r\" plain */"}),
         {"O:\"a,b\",f.t,1,any,any", "O:\"x\"\"y\",f.t,1,any,any", "O:\"q,r\",f.t,1,any,any",
          "O:plain,f.t,1,any,any"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Scan({{"f.t", c.Lines}}), Harness::Expected_Both(c.Expected)) << c.Name;
    }
}

TEST(Placement, FileNameIsQuotedLikeAName) {
    EXPECT_EQ(Scan({{"a,b.t", Lines({"@ m */"})}, {"\"q,.t", Lines({"@ n */"})}, {"a b\t.t", Lines({"@ o */"})}}),
              "m,\"a,b.t\",1,any,any\nn,\"q,.t,1,any,any\no,a b\t.t,1,any,any\n");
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
    Start_Up();
    Register(&scanner);
    Marks::Start_Up();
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
    };
    for (const auto& c : cases) {
        // The mark is on line 1, a comment line; line 2 is markable and settles "below" marks.
        std::string text = std::string("@") + c.Text;
        EXPECT_EQ(Scan({{"f.t", {{text}, {"code"}}}}, c.Terminator), Harness::Expected_Both(c.Expected))
            << '"' << c.Text << "\" with terminator \"" << c.Terminator << '"';
    }
}
