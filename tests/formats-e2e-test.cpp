// SPDX-License-Identifier: Apache-2.0
// The three source formats through the built binary: which lines are markable, where a mark is seen, and
// how the options choose and configure a format.
#include "e2e.hpp"

#include <string>

using Harness::E2E_Case;

TEST(CFormat, Lines) {
    auto c = [](const char* name, std::string bytes, Harness::Transcript expected) {
        return E2E_Case{name, {"m.c"}, {{"m.c", std::move(bytes)}}, std::move(expected)};
    };
    Harness::Run_Cases({
        {"the typical run", {"main.c"}, {{"main.c", "int a;\nint b;\n/**Mark loop below outer */\nfor (;;) {}\n"}},
         {"O:outer,main.c,4,loop,below"}},
        c("blank lines are not markable", "/**Mark below m */\n\n  \t \r\ncode\n", {"O:m,m.c,4,any,below"}),
        c("a comment line is not markable", "code\n/* note */ x = 1;\n/**Mark above m */\n", {"O:m,m.c,1,any,above"}),
        c("a // line is markable and hides a tag", "// /**Mark here x */\n/**Mark above m */\n",
          {"O:m,m.c,1,any,above"}),
        c("lines inside a block comment are judged alone", "/*\n * text\n */\n/**Mark above m */\n",
          {"O:m,m.c,3,any,above"}),
        c("the tag must be exact",
          "code\n/**mark here a */\n/** Mark here b */\n/***Mark here c */\n/*Mark here d */\n/**Mark above m */\n",
          {"O:m,m.c,1,any,above"}),
        c("a tag after code is not seen", "x = 1; /**Mark here y */\n/**Mark above m */\n",
          {"O:m,m.c,1,any,above"}),
        c("a word right after the tag", "/**Markhere x */\n", {"O:x,m.c,1,any,here"}),
        c("the terminator glued to a name", "/**Mark here x*/ y\n", {"O:x*/,m.c,1,any,here", "O:y,m.c,1,any,here"}),
        c("words after the terminator are ignored", "/**Mark a */ b /**Mark c */\n", {"O:a,m.c,1,any,any"}),
        c("several names", "x;\n/**Mark call above f g */\n", {"O:f,m.c,1,call,above", "O:g,m.c,1,call,above"}),
        c("every name without a line above is reported", "/**Mark above f g */\n",
          {"E:m.c:1:No markable line above this line.", "O:f,m.c,1,any,above",
           "E:m.c:1:No markable line above this line.", "O:g,m.c,1,any,above"}),
        c("no name records nothing", "/**Mark\n/**Mark   */\n/**Mark loop below */\n", {}),
        c("a mark does not continue on the next line", "/**Mark loop\nbelow x */\n/**Mark above m */\n",
          {"O:m,m.c,2,any,above"}),
        c("tabs before the tag, CR LF line ends", "\t/**Mark here x */\r\n/**Mark here y\r\ncode\r\n",
          {"O:x,m.c,1,any,here", "O:y,m.c,2,any,here"}),
        c("every other line is markable", "#include <x.h>\n}\n/**Mark above m */\n", {"O:m,m.c,2,any,above"}),
        c("override diagnostic comes before the result", "code\n/**Mark above above m */\n",
          {"E:m.c:2:\"above\" overrides earlier position keyword.", "O:m,m.c,1,any,above"}),
        c("quoted names", "/**Mark \"q,x a,b */\n", {"O:\"\"\"q,x\",m.c,1,any,any", "O:\"a,b\",m.c,1,any,any"}),
    });
}

TEST(CFormat, ChoiceBySuffixAndOption) {
    const std::string mark = "/**Mark here m */\n";
    Harness::Run_Cases({
        {"suffix c in either case, not h or cc",
         {"a.C", "b.h", "c.cc"},
         {{"a.C", mark}, {"b.h", mark}, {"c.cc", mark}},
         {"O:m,a.C,1,any,here", "E:b.h:No format chosen.", "E:c.cc:No format chosen."}},
        {"-c for any file", {"-c", "b.h"}, {{"b.h", mark}}, {"O:m,b.h,1,any,here"}},
        {"-C and -c1 are not options", {"-C", "-c1", "b.h"}, {{"b.h", mark}},
         {"E:Option \"-C\" not recognized.", "E:Option \"-c1\" not recognized.", "E:b.h:No format chosen."}},
        {"a file name with a comma", {"a,b.c"}, {{"a,b.c", mark}}, {"O:m,\"a,b.c\",1,any,here"}},
    });
}

TEST(FixedFormat, Lines) {
    auto ada = [](const char* name, std::string bytes, Harness::Transcript expected) {
        return E2E_Case{name, {"f.adb"}, {{"f.adb", std::move(bytes)}}, std::move(expected)};
    };
    Harness::Run_Cases({
        ada("a comment line is not markable, whatever follows", "-- note\n--x := 1;\n---Mark above m\n",
            {"E:f.adb:3:No markable line above this line.", "O:m,f.adb,3,any,above"}),
        ada("code with a comment after it is markable", "x := 1; -- note\n---Mark above m\n",
            {"O:m,f.adb,1,any,above"}),
        ada("the mark text runs to the end of the line", "---Mark loop below a */ b\nnull;\n",
            {"O:a,f.adb,2,loop,below", "O:*/,f.adb,2,loop,below", "O:b,f.adb,2,loop,below"}),
        ada("a word right after the tag", "---Markhere x\n", {"O:x,f.adb,1,any,here"}),
        ada("a bare tag records nothing", "---Mark\n---Mark   \n", {}),
        ada("the tag must be exact", "null;\n---mark here a\n--- Mark here b\n----Mark here c\n---Mark above m\n",
            {"O:m,f.adb,1,any,above"}),
        ada("a mark after code is not seen", "x; ---Mark here y\n---Mark above m\n", {"O:m,f.adb,1,any,above"}),
        ada("tabs before the tag, CR LF line ends", "\t---Mark here x\r\nbegin\r\n", {"O:x,f.adb,1,any,here"}),
        ada("blank lines are not markable", "---Mark below m\n\n\t\r\nend;\n", {"O:m,f.adb,4,any,below"}),
        ada("a page break restarts the numbering", "a;\n\fb;\n---Mark above m\n", {"O:m,f.adb,1,any,above"}),
    });
}

TEST(FixedFormat, ChoiceBySuffixAndOption) {
    const std::string mark = "---Mark here m\n";
    Harness::Run_Cases({
        {"suffix adb in any case", {"a.ADB", "b.aDb", "c.ads"}, {{"a.ADB", mark}, {"b.aDb", mark}, {"c.ads", mark}},
         {"O:m,a.ADB,1,any,here", "O:m,b.aDb,1,any,here", "E:c.ads:No format chosen."}},
        {"-ada for any file", {"-ada", "c.ads", "d.c"}, {{"c.ads", mark}, {"d.c", mark}},
         {"O:m,c.ads,1,any,here", "O:m,d.c,1,any,here"}},
        {"-Ada and -adb are not options", {"-Ada", "-adb"}, {},
         {"E:Option \"-Ada\" not recognized.", "E:Option \"-adb\" not recognized."}},
    });
}

TEST(OptionFormat, Options) {
    const std::string sh = "echo\n#Mark below x\nls\n";
    Harness::Run_Cases({
        {"-com= then -pre= chooses it", {"-com=#", "-pre=#Mark", "f.sh"}, {{"f.sh", sh}}, {"O:x,f.sh,3,any,below"}},
        {"-pre= then -com= chooses it", {"-pre=#Mark", "-com=#", "f.sh"}, {{"f.sh", sh}}, {"O:x,f.sh,3,any,below"}},
        {"-com= alone leaves the choice to the suffix",
         {"-com=#", "f.sh", "g.c"},
         {{"f.sh", sh}, {"g.c", "/**Mark here c */\n"}},
         {"E:f.sh:No format chosen.", "O:c,g.c,1,any,here"}},
        {"-suf= alone chooses nothing", {"-suf=*/", "f.sh"}, {{"f.sh", sh}}, {"E:f.sh:No format chosen."}},
        {"-suf= ends the mark text at its word",
         {"-com=/*", "-pre=/*Mark", "-suf=*/", "f.x"},
         {{"f.x", "/*Mark here a */ b\n"}},
         {"O:a,f.x,1,any,here"}},
        {"a later value holds for the files after it",
         {"-pre=#Mark", "-com=#", "a.sh", "-com=;", "-pre=;Mark", "b.sh"},
         {{"a.sh", "#Mark here a\n"}, {"b.sh", "#Mark here a\n;Mark above b\n"}},
         {"O:a,a.sh,1,any,here", "O:b,b.sh,1,any,above"}},
        {"other formats in between, then -suf= alone chooses it again",
         {"-com=#", "-pre=#Mark", "-c", "a.sh", "-ada", "b.sh", "-auto", "c.sh", "-suf=", "d.sh"},
         {{"a.sh", sh}, {"b.sh", sh}, {"c.sh", sh}, {"d.sh", sh}},
         {"E:c.sh:No format chosen.", "O:x,d.sh,3,any,below"}},
        {"an unknown option returns to automatic choice",
         {"-com=#", "-pre=#Mark", "-com", "a.sh"},
         {{"a.sh", sh}},
         {"E:Option \"-com\" not recognized.", "E:a.sh:No format chosen."}},
        {"an empty comment opener makes no line markable",
         {"-com=", "-pre=#", "f"},
         {{"f", "#below x\ncode\n"}},
         {"E:f:2:No markable line for 1 pending \"below\" marks.", "O:x,f,3,any,below"}},
        {"an empty mark opener makes every comment a mark from its opener on",
         {"-com=#", "-pre=", "f"},
         {{"f", "# here x\nls\n"}},
         {"O:#,f,1,any,any", "O:here,f,1,any,any", "O:x,f,1,any,any"}},
        {"a mark opener that is not a comment is code",
         {"-com=#", "-pre=Mark", "f"},
         {{"f", "Mark here x\n# above y\n"}},
         {}},
        {"the value is taken as written", {"-com==", "-pre==M", "f"}, {{"f", "=M here x\n= above y\n"}},
         {"O:x,f,1,any,here"}},
        {"never chosen by suffix", {"-com=#", "-pre=#Mark", "-auto", "f.sh"}, {{"f.sh", sh}},
         {"E:f.sh:No format chosen."}},
    });
}
