// SPDX-License-Identifier: Apache-2.0
// The hooks of a run, as a second command sees them: the real driver reads fixture files in process, and
// every event is logged in the order it came.
#include "harness.hpp"
#include "marks-results.hpp"
#include "scrivel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Marks::Results;

namespace {

std::string Log;

std::string Joined(std::span<const std::string_view> words) {
    std::string text;
    for (auto word : words) text.append(text.empty() ? "" : " ").append(word);
    return text;
}

std::string Numbers(Marks::Line_T line, Marks::Line_T editor) {
    return std::to_string(line) + "/" + std::to_string(editor);
}

const char* Part_Word(Marks::Scanners::Part_T part) {
    constexpr const char* words[] = {"any", "subprogram", "loop", "call"};
    return words[static_cast<int>(part)];
}

Hooks_T Logging_Hooks() {
    Hooks_T hooks{};
    hooks.Start_File = [](std::string_view name) { Log.append("start ").append(name).append("\n"); };
    hooks.Result = [](const Result_T& r) {
        Log.append("result ").append(r.Name).append(" ").append(r.File).append(" ");
        Log.append(Numbers(r.Line, r.Editor_Line)).append(" from ").append(Numbers(r.Mark_Line, r.Mark_Editor_Line));
        Log.append(" ").append(Part_Word(r.Keys.Part)).append("\n");
    };
    hooks.Mark = [](const Mark_Event_T& m) {
        Log.append("mark [").append(Joined(m.Keywords)).append("] [").append(Joined(m.Names)).append("]");
        Log.append(m.Terminated ? " ended" : " open").append("\n");
    };
    hooks.Line = [](const Line_Event_T& l) {
        Log.append("line ").append(Numbers(l.Line, l.Editor_Line));
        if (l.Page_Break) Log.append(" page");
        if (l.Continued) Log.append(" more");
        Log.append(" ").append(std::to_string(l.Bytes.size())).append(":");
        Log.append(l.Bytes.substr(0, 12)).append("\n");
    };
    hooks.Message = [](const Message_T& m) {
        Log.append("message ").append(m.File).append(" ").append(Numbers(m.Line, m.Editor_Line)).append(" ");
        Log.append(m.Text).append("\n");
    };
    hooks.End_File = [] { Log.append("end\n"); };
    return hooks;
}

// Runs the driver over args in a temp folder holding files, with the logging hooks, and returns the log.
std::string Run_Logged(const std::vector<std::string>& args, const std::vector<Harness::Fixture_File>& files,
                std::string* stderr_text = nullptr) {
    Harness::Temp_Dir dir;
    for (const auto& file : files) dir.Write(file.Name, file.Bytes);
    Log.clear();
    Harness::In_Process run;
    Set_Hooks(Logging_Hooks());
    Scrivel::Start_Up();
    for (const auto& arg : args) {
        bool option = arg.starts_with('-');
        Scrivel::Process_Argument(option ? arg : dir.Path() + "/" + arg);
    }
    Set_Hooks(Default_Hooks());
    if (stderr_text != nullptr) *stderr_text = run.Captured().Err;
    EXPECT_EQ(run.Captured().Out, "") << "the checker's result hook replaces the writer";
    std::string log = Log;
    // Paths in the log are shown relative to the folder.
    for (std::size_t at; (at = log.find(dir.Path() + "/")) != std::string::npos;) log.erase(at, dir.Path().size() + 1);
    return log;
}

}  // namespace

TEST(Hooks, EveryEventInOrder) {
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        std::vector<Harness::Fixture_File> Files;
        const char* Log;
    };
    const Case cases[] = {
        {"below, above, a nameless mark and an override, in their order",
         {"a.c"},
         {{"a.c", "int a;\n/**Mark loop below outer */\nfor (;;) {}\n/**Mark above up */\n/**Mark loop below */\n"
                  "  /**Mark loop call here x y */\n"}},
         "start a.c\n"
         "line 1/1 6:int a;\n"
         "line 2/2 27:/**Mark loop\n"
         "mark [loop below] [outer] ended\n"
         "line 3/3 11:for (;;) {}\n"
         "result outer a.c 3/3 from 2/2 loop\n"
         "line 4/4 19:/**Mark abov\n"
         "mark [above] [up] ended\n"
         "result up a.c 3/3 from 4/4 any\n"
         "line 5/5 21:/**Mark loop\n"
         "mark [loop below] [] ended\n"
         "line 6/6 31:  /**Mark lo\n"
         "mark [loop call here] [x y] ended\n"
         "message a.c 6/6 \"call\" overrides earlier part keyword.\n"
         "result x a.c 6/6 from 6/6 call\n"
         "result y a.c 6/6 from 6/6 call\n"
         "end\n"},
        {"a page break restarts scrivel's count, not the editor's; a waiting mark settles past it",
         {"p.adb"},
         {{"p.adb", "---Mark below a\n\f---Mark here b\nx\n"}},
         "start p.adb\n"
         "line 1/1 15:---Mark belo\n"
         "mark [below] [a] open\n"
         "line 1/2 page 14:---Mark here\n"
         "mark [here] [b] open\n"
         "result b p.adb 1/2 from 1/2 any\n"
         "line 2/3 1:x\n"
         "result a p.adb 2/3 from 1/1 any\n"
         "end\n"},
        {"lines passed in bulk after a page break keep the page break and both numbers",
         {"q.c"},
         {{"q.c", "int a;\n\fint b;\nint c;\n/**Mark above m */\n"}},
         "start q.c\n"
         "line 1/1 6:int a;\n"
         "line 1/2 page 6:int b;\n"
         "line 2/3 6:int c;\n"
         "line 3/4 18:/**Mark abov\n"
         "mark [above] [m] ended\n"
         "result m q.c 2/3 from 3/4 any\n"
         "end\n"},
        {"the over-long line comes in pieces; its message names the line before and concerns the long one",
         {"l.c"},
         {{"l.c", "int a;\n" + std::string(4500, 'x') + "\n/**Mark here m */\n"}},
         "start l.c\n"
         "line 1/1 6:int a;\n"
         "line 2/2 more 2000:xxxxxxxxxxxx\n"
         "message l.c 1/2 Source-file line is too long (over 2000 characters).\n"
         "line 2/2 more 2000:xxxxxxxxxxxx\n"
         "message l.c 1/2 Source-file line is too long (over 2000 characters).\n"
         "line 2/2 500:xxxxxxxxxxxx\n"
         "line 3/3 17:/**Mark here\n"
         "mark [here] [m] ended\n"
         "result m l.c 3/3 from 3/3 any\n"
         "end\n"},
        {"the driver's and the registry's messages, and the end of a file with marks still waiting",
         {"-x", "missing.c", "w.c"},
         {{"w.c", "/**Mark below w */\n"}},
         "message  0/0 Option \"-x\" not recognized.\n"
         "message missing.c 0/0 Cannot find this file.\n"
         "start w.c\n"
         "line 1/1 18:/**Mark belo\n"
         "mark [below] [w] ended\n"
         "message w.c 1/1 No markable line for 1 pending \"below\" marks.\n"
         "result w w.c 2/2 from 1/1 any\n"
         "end\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Run_Logged(c.Args, c.Files), c.Log);
    }
}

// With lines passed in bulk and looked back at, every line still comes once, in order, with its numbers.
TEST(Hooks, EveryLineOnceWhereScrivelSkipsLines) {
    std::string text;
    for (int i = 1; i <= 30000; ++i) text += i % 1000 == 0 ? "/**Mark above m */\n" : "int x;\n";
    std::string log = Run_Logged({"big.c"}, {{"big.c", text}});
    std::size_t lines = 0, at = 0;
    for (std::size_t found; (found = log.find("line ", at)) != std::string::npos; at = found + 1) {
        ++lines;
        std::string want = "line " + Numbers(static_cast<Marks::Line_T>(lines), static_cast<Marks::Line_T>(lines));
        ASSERT_EQ(log.compare(found, want.size(), want), 0) << log.substr(found, 40);
    }
    EXPECT_EQ(lines, 30000u);
    EXPECT_NE(log.find("result m big.c 29999/29999 from 30000/30000 any\n"), std::string::npos);
}

// With a hook for the lines passed in bulk, every line comes once, in order, either alone or in a run: the
// bytes put back together are the file's, and the editor's numbers go up by one a line, with a word to
// look for and without, across page breaks, a long line and marks.
TEST(Hooks, EveryLineOnceAloneOrInARun) {
    static std::string Rebuilt;
    static Marks::Line_T Next = 1;
    static std::size_t Runs = 0;
    static bool In_Order = true;
    std::string text;
    for (int i = 1; i <= 20000; ++i) {
        if (i % 997 == 0) text += "/**Mark below m */\n";
        else if (i % 1499 == 0) text += "\f";
        else if (i % 5003 == 0) text += std::string(4500, 'x') + "\n";
        else if (i % 701 == 0) text += "/* a mark, in prose */\n";
        text += "int x;\n";
    }
    for (std::string_view word : {"", "mark"}) {
        SCOPED_TRACE(std::string(word));
        Rebuilt.clear();
        Next = 1;
        Runs = 0;
        In_Order = true;
        Hooks_T hooks{};
        hooks.Start_File = [](std::string_view) {};
        hooks.Result = [](const Result_T&) {};
        hooks.Line = [](const Line_Event_T& l) {
            if (l.Page_Break) Rebuilt += '\f';
            Rebuilt.append(l.Bytes);
            if (l.Continued) return;
            Rebuilt += '\n';
            In_Order = In_Order && l.Editor_Line == Next;
            ++Next;
        };
        hooks.Passed_Lines = [](const Passed_Lines_T& run) {
            Rebuilt.append(run.Bytes);
            In_Order = In_Order && run.Editor_Line == Next && run.Count > 0 &&
                       static_cast<std::size_t>(std::count(run.Bytes.begin(), run.Bytes.end(), '\n')) ==
                           static_cast<std::size_t>(run.Count) && run.Bytes.back() == '\n';
            Next += run.Count;
            ++Runs;
        };
        hooks.Line_Word = word;
        Harness::Temp_Dir dir;
        dir.Write("big.c", text);
        Harness::In_Process run;
        Set_Hooks(hooks);
        Scrivel::Start_Up();
        Scrivel::Process_Argument(dir.Path() + "/big.c");
        Set_Hooks(Default_Hooks());
        EXPECT_TRUE(In_Order);
        EXPECT_GT(Runs, 10u);
        EXPECT_TRUE(Rebuilt == text) << "the lines put back together differ from the file";
    }
}
