// SPDX-License-Identifier: Apache-2.0
// The command line, opening and reading files, through the built binary.
#include "e2e.hpp"

#include <string>

using Harness::E2E_Case;
using Harness::Fixture_File;

namespace {

const std::string C_Mark = "code;\n/**Mark here m */\n";
// Only the end of the message is shared; each case puts the file name before it, and a line number
// where one is expected.
const std::string Too_Long = "Source-file line is too long (over 2000 characters).";

}  // namespace

// Entries marked E: are expected on standard error and those marked O: on standard output. Their
// order within a case matters, because Run_Cases also compares both streams written into one pipe.
// A fixture whose last value is true is a folder.
TEST(Driver, CommandLine) {
    Harness::Run_Cases({
        {"no arguments", {}, {}, {}},
        {"missing file, then a good one",
         {"missing.c", "good.c"},
         {{"good.c", C_Mark}},
         {"E:missing.c:Cannot find this file.", "O:m,good.c,2,any,here"}},
        {"a folder on the path is missing", {"nowhere/a.c"}, {}, {"E:nowhere/a.c:Cannot find this file."}},
        {"a file on the path is no folder", {"a.c/b.c"}, {{"a.c", C_Mark}}, {"E:a.c/b.c:Cannot find this file."}},
        {"an empty argument names no file", {""}, {}, {"E::Cannot find this file."}},
        {"an option never reaches back",
         {"a.x", "-c", "b.x"},
         {{"a.x", C_Mark}, {"b.x", C_Mark}},
         {"E:a.x:No format chosen.", "O:m,b.x,2,any,here"}},
        {"-auto returns to the suffix",
         {"-c", "a.x", "-auto", "b.c", "c.x"},
         {{"a.x", C_Mark}, {"b.c", C_Mark}, {"c.x", C_Mark}},
         {"O:m,a.x,2,any,here", "O:m,b.c,2,any,here", "E:c.x:No format chosen."}},
        {"a lone dash is an option", {"-"}, {}, {"E:Option \"-\" not recognized."}},
        {"an unknown option, then a file by suffix",
         {"-c", "-x", "a.h", "b.c"},
         {{"a.h", C_Mark}, {"b.c", C_Mark}},
         {"E:Option \"-x\" not recognized.", "E:a.h:No format chosen.", "O:m,b.c,2,any,here"}},
        {"-auto in another form is no -auto", {"-Auto", "-auto=1"}, {},
         {"E:Option \"-Auto\" not recognized.", "E:Option \"-auto=1\" not recognized."}},
        {"an incomplete option syntax returns to automatic choice",
         {"-c", "-com=#", "notes.txt"},
         {{"notes.txt", C_Mark}},
         {"E:notes.txt:No format chosen."}},
        {"README has no suffix", {"README"}, {{"README", C_Mark}}, {"E:README:No format chosen."}},
        {"a folder named as a file", {"dir"}, {{"dir", "", 0755, true}},
         {"E:dir:No format chosen.", "E:dir:Cannot read, perhaps not a text file."}},
        {"a folder with a format", {"-c", "dir.c"}, {{"dir.c", "", 0755, true}},
         {"E:dir.c:Cannot read, perhaps not a text file."}},
        {"the same file twice", {"a.c", "a.c"}, {{"a.c", C_Mark}}, {"O:m,a.c,2,any,here", "O:m,a.c,2,any,here"}},
        {"over-long line after a line that reached the scanner",
         {"f.c"},
         {{"f.c", "1\n2\n3\n4\n5\n6\n7\n8\n9\n" + std::string(2001, 'x') + "\n/**Mark m */\n"}},
         {"E:f.c:9:" + Too_Long, "O:m,f.c,11,any,any"}},
        {"over-long first line", {"f.c"}, {{"f.c", std::string(2001, 'x')}}, {"E:f.c:" + Too_Long}},
        {"over-long line in a file without format", {"f.txt"}, {{"f.txt", "a\n" + std::string(4001, 'x')}},
         {"E:f.txt:No format chosen.", "E:f.txt:" + Too_Long, "E:f.txt:" + Too_Long}},
        {"long file names are written whole, quoted or not",
         {std::string(31, 'a') + ".c", std::string(62, 'b') + ".c", std::string(40, 'c') + ",\"d\".c"},
         {{std::string(31, 'a') + ".c", C_Mark},
          {std::string(62, 'b') + ".c", C_Mark},
          {std::string(40, 'c') + ",\"d\".c", C_Mark}},
         {"O:m," + std::string(31, 'a') + ".c,2,any,here", "O:m," + std::string(62, 'b') + ".c,2,any,here",
          "O:m,\"" + std::string(40, 'c') + ",\"\"d\"\".c\",2,any,here"}},
        {"names are written as given", {"./-dash.c", "x/../a b.c"},
         {{"-dash.c", C_Mark}, {"a b.c", C_Mark}, {"x", "", 0755, true}},
         {"O:m,./-dash.c,2,any,here", "O:m,x/../a b.c,2,any,here"}},
    });
}

TEST(Driver, UnreadableFileIsReportedAndSkipped) {
    std::string why;
    // A privileged user can open a file whatever its mode, so the case means something only when
    // the program can run without privileges; otherwise the test is skipped with the reason filled
    // in here.
    if (!Harness::Can_Run_Unprivileged(why)) GTEST_SKIP() << why;
    // Mode 0000 lets the file be found but not opened, which has its own message, and good.c after
    // it must still give its mark.
    Harness::Run_Cases({{"mode 000",
                      {"secret.c", "good.c"},
                      {{"secret.c", C_Mark, 0000}, {"good.c", C_Mark}},
                      {"E:secret.c:Cannot open this file.", "O:m,good.c,2,any,here"}}},
                    {.Unprivileged = true, .Folder = {}});
}

// An unknown option, a missing file and a folder together give four messages, and the status must
// still be 0. The folder accounts for two of them: first it has no format, then it cannot be read.
TEST(Driver, ExitStatusIsZeroWhateverTheDiagnostics) {
    Harness::Run_Result result = Harness::Run_Scrivel({"-x", "missing", "dir"}, {{"dir", "", 0755, true}});
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, "Option \"-x\" not recognized.\nmissing:Cannot find this file.\ndir:No format chosen.\n"
                          "dir:Cannot read, perhaps not a text file.\n");
}
