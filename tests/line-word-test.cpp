// SPDX-License-Identifier: Apache-2.0
// The line hook with a word: the reader hands on the lines that hold the word in any letter case, those that
// reach the scanner, the first line and the line after a page break, and passes the others in bulk.
#include "harness.hpp"
#include "marks-results.hpp"
#include "scrivel.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::set<Marks::Line_T> Seen;

TEST(LineWord, OnlyTheLinesOfTheWordAndThoseEveryHookGets) {
    Harness::Temp_Dir folder;
    std::string filler;
    for (int i = 0; i < 20; ++i) filler += "int x;\n";
    // Lines 1-20 filler, 21 the word in upper case, 22-41 filler, 42 a mark, 43 a "below" mark's target,
    // 44-63 filler, 64 after a page break, 65-84 filler, 85 "rk" but not the word.
    std::string text = filler + "/* MARK */\n" + filler + "/**Mark below m */\nint y;\n" + filler + "\fint z;\n" +
                       filler + "fork();\n";
    std::string path = folder.Write("f.c", text);
    Harness::In_Process run;
    Marks::Results::Hooks_T hooks = Marks::Results::Default_Hooks();
    hooks.Result = [](const Marks::Results::Result_T&) {};
    hooks.Line = [](const Marks::Results::Line_Event_T& line) { Seen.insert(line.Editor_Line); };
    hooks.Line_Word = "mark";
    Marks::Results::Set_Hooks(hooks);
    Seen.clear();
    Scrivel::Process_File(path);
    Marks::Results::Set_Hooks(Marks::Results::Default_Hooks());
    for (Marks::Line_T line : {1, 21, 42, 43, 64}) EXPECT_TRUE(Seen.count(line)) << "line " << line;
    for (Marks::Line_T line : {2, 10, 30, 50, 70}) EXPECT_FALSE(Seen.count(line)) << "line " << line;
}

}  // namespace
