// SPDX-License-Identifier: Apache-2.0
// The code readers of the checker: for a target line of real-looking C and Ada, whether it lies in a comment
// and whether the part a mark names begins on it; each fault beside the near cases that must stay silent.
// The lines are fed as the checker's line hook feeds them, and each question asked when its result would
// arrive: a "below" mark's right after its target line, an "above" mark's at the mark's own line.
#include "check-code.hpp"
#include "marks-bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace Check::Code;
using Marks::Scanners::Part_T;
using Marks::Scanners::Position_T;

namespace {

// The outcomes exclude one another, since Expect_Answer checks the three flags of an answer in
// every case: Silent means the line was seen and neither complaint is raised, Comment and Mismatch
// allow just their own complaint, and Unseen means that the reader knows nothing of the target and
// raises no complaint.
enum class Expect_T { Silent, Comment, Mismatch, Unseen };

// An aggregate, so a row may leave off the trailing fields and get their zeros. A row that sets
// Ask_After must write Code_Line too, as in "Expect_T::Mismatch, 0, 5". Line numbers count from 1,
// which leaves 0 free to mean none.
struct Case_T {
    const char* Name;
    std::string Source;      // the file; the mark itself need not stand in it
    Line_T Target;
    Position_T Position;
    Part_T Part;
    Expect_T Expect;
    Line_T Code_Line = 0;    // for Comment: the code line the answer names
    Line_T Ask_After = 0;    // an "above" mark's own line, when it is not the line after the target
};

constexpr auto Below = Position_T::Below;
constexpr auto Above = Position_T::Above;
constexpr auto Loop = Part_T::Luup;
constexpr auto Call = Part_T::Call;
constexpr auto Sub = Part_T::Subprogram;
// This is the part value. The position and relation values of the same name are written out in
// full where they are used.
constexpr auto Any = Part_T::Any;

// Line n of the source is element n - 1. The line feeds are dropped, but a carriage return stays
// in its line. An empty source gives no lines, and a final line feed starts no empty line after
// it: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines_Of(const std::string& source) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < source.size()) {
        std::size_t feed = source.find('\n', at);
        // A last line without a line feed ends at the end of the source; at then becomes size + 1,
        // which ends the loop.
        if (feed == std::string::npos) feed = source.size();
        lines.push_back(source.substr(at, feed - at));
        at = feed + 1;
    }
    return lines;
}

// Hands line n to the reader as the line hook would: a line over 2000 bytes in pieces of 2000, each but
// the last one continued.
void Feed_Line(Reader_T& reader, Line_T n, std::string_view bytes) {
    Marks::Results::Line_Event_T e;
    e.Line = e.Editor_Line = n;
    // The test is for more than 2000, so a line of exactly 2000 bytes goes out whole and the last
    // piece of a longer line is never empty. A line of 4512 bytes goes out as 2000, 2000 and 512,
    // all under the same line number.
    while (bytes.size() > 2000) {
        e.Bytes = bytes.substr(0, 2000);
        e.Continued = true;
        reader.Line(e);
        bytes.remove_prefix(2000);
    }
    // Reached once for every line, an empty one included, so the reader gets exactly one event per
    // line that is not continued. The flag must be set back here because the pieces before share
    // this event.
    e.Bytes = bytes;
    e.Continued = false;
    reader.Line(e);
}

// Feeds the source, pieces of 2000 bytes for a long line, and asks the one question of the case.
std::vector<Answer_T> Run(Language_T language, const Case_T& c, std::size_t keep_room) {
    Reader_T reader(language, keep_room);
    std::vector<Answer_T> answers;
    // Moves what the reader has answered so far into the list of the whole run. Without the
    // clearing, an answer would be gathered again at the next call and the check for exactly one
    // answer would fail.
    auto take = [&]() {
        answers.insert(answers.end(), reader.Answers().begin(), reader.Answers().end());
        reader.Clear_Answers();
    };
    const Line_T ask_at = c.Position == Below ? c.Target : c.Ask_After != 0 ? c.Ask_After : c.Target + 1;
    // The token 7 has no meaning of its own. Expect_Answer looks for it again in the answer, which
    // shows that the reader hands it back unchanged.
    const Question_T question{7, c.Target, c.Position, c.Part};
    const auto lines = Lines_Of(c.Source);
    bool asked = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto n = static_cast<Line_T>(i + 1);
        Feed_Line(reader, n, lines[i]);
        take();
        // The line is fed before the question is put, so a below question finds its target already
        // read. What follows the target is still to come, and the answer may have to wait for it.
        if (n == ask_at) {
            reader.Ask(question);
            asked = true;
            take();
        }
    }
    // The end of the file settles questions still waiting for a later line, such as one about a
    // comment with no code after it, so the answers must be gathered once more.
    reader.End();
    take();
    if (!asked) {
        reader.Ask(question);
        take();
    }
    return answers;
}

// Declared ahead because Expect calls it before its definition.
void Expect_Answer(const std::vector<Answer_T>& answers, const Case_T& c);

// Whether the reader reads every line as it comes or keeps lines to read later, the answer is the same.
void Expect(Language_T language, const Case_T& c) {
    // A fatal check in Expect_Answer leaves that function alone, so the second setting is tried
    // even when the first fails. The trace tells which of the two failed.
    for (std::size_t keep_room : {std::size_t(0), Reader_T::Default_Keep_Room}) {
        SCOPED_TRACE(std::string(c.Name) + (keep_room == 0 ? ", every line read as it comes" : ", lines kept"));
        Expect_Answer(Run(language, c, keep_room), c);
    }
}

void Expect_Answer(const std::vector<Answer_T>& answers, const Case_T& c) {
    // Fatal, because the lines below read the first element. It also catches a second answer to
    // the one question.
    ASSERT_EQ(answers.size(), 1u);
    const Answer_T& a = answers[0];
    EXPECT_EQ(a.Token, 7u);
    EXPECT_EQ(a.Target, c.Target);
    EXPECT_EQ(a.Seen, c.Expect != Expect_T::Unseen);
    EXPECT_EQ(a.In_Comment, c.Expect == Expect_T::Comment);
    EXPECT_EQ(a.Part_Mismatch, c.Expect == Expect_T::Mismatch) << Part_Message(a);
    // The code line is compared just where a comment is expected; the other outcomes make no claim
    // about it.
    if (c.Expect == Expect_T::Comment) {
        EXPECT_EQ(a.Code_Line, c.Code_Line);
    }
}

TEST(CheckCode, CTargetInComment) {
    const Case_T cases[] = {
        {"a Doxygen block between a below mark and its code", "/**\n * @brief Frees the list.\n */\nvoid free_list (struct list *l);\n", 2, Below, Sub, Expect_T::Comment, 4},
        {"a // line between a below mark and its code", "// Sets up the board.\nvoid init(void)\n{\n}\n", 1, Below, Sub, Expect_T::Comment, 2},
        {"the comment's code comes after a blank and a directive", "  // first\n\n#ifdef X\n  for (;;) {}\n#endif\n", 1, Below, Loop, Expect_T::Comment, 4},
        {"a comment with no code after it", "int x;\n// the end\n", 2, Below, Any, Expect_T::Comment, 0},
        {"an above mark after a block comment names the code before it", "x = 1;\n/* a\n * b */\n", 3, Above, Call, Expect_T::Comment, 1},
        {"the comment closes and code follows on the line", "/* a\n */ f (x);\n", 2, Below, Any, Expect_T::Silent},
        {"code before a comment on the line", "  f (x); // call it\n", 1, Below, Any, Expect_T::Silent},
        {"a // comment ending in a backslash goes on", "// see \\\n   the next line\nint x;\n", 2, Below, Any, Expect_T::Comment, 3},
        {"a backslash before blanks continues too", "// see \\  \n   f (x);\nint x;\n", 2, Below, Call, Expect_T::Comment, 3},
        {"a // comment without one ends at its line", "// see\n   f (x);\n", 2, Below, Any, Expect_T::Silent},
        {"a comment opener inside a string", "  s = \"/*\";\n  f (x);\n", 2, Below, Any, Expect_T::Silent},
        {"an escaped quote does not end the string", "  s = \"\\\"/*\";\n  f (x);\n", 2, Below, Any, Expect_T::Silent},
        {"a double quote as a character literal", "  c = '\"'; /* starts\n   * still\n   */\n", 2, Below, Any, Expect_T::Comment, 0},
        {"digit separators are no character literal", "  a = 1'000; /* starts\n   * still */\n  f (a);\n", 2, Below, Any, Expect_T::Comment, 3},
        {"a raw string holds a quote and a comment opener", "  s = R\"x( \" /* )x\";\n  f (x);\n", 2, Below, Any, Expect_T::Silent},
        {"a raw string across lines", "  s = R\"(\n*/ // still the string\n)\";\n  f (x);\n", 4, Below, Any, Expect_T::Silent},
        {"a hash inside a comment is no directive", "void g (void)\n{\n/* a\n#if 0 */\n  f (x);\n}\n#endif\n", 5, Below, Call, Expect_T::Silent},
        {"a directive's comment runs on", "#define X 1 /* a\n * b */\nint y;\n", 2, Below, Any, Expect_T::Comment, 3},
        {"a long line opens a comment in its third piece", std::string(4500, ' ') + "x = 1; /* on\n  and on */\n", 2, Below, Any, Expect_T::Comment, 0},
    };
    // The choice of routines is not held by a reader but stays in force for whatever runs next, so
    // it is set before the readers are made.
    for (auto kind : {Marks::Bytes::Kind_T::Plain, Marks::Bytes::Kind_T::Fast}) {
        Marks::Bytes::Use(kind);
        for (const auto& c : cases) Expect(Language_T::C, c);
    }
    // Asks for the fast routines again, so that the tests that run later do not inherit the plain
    // ones by way of this loop.
    Marks::Bytes::Use(Marks::Bytes::Kind_T::Fast);
}

// A loop is a loop keyword that starts a statement, or a macro that looks like a call and stands
// where a loop head would. The shape "name (args)" alone on a line is not enough: FOR_EACH_BB (bb)
// counts when a block follows or when it is the statement after an if's condition, while h (b)
// inside the open parenthesis of "x = g (a," is an argument and gives a mismatch.
TEST(CheckCode, CLoops) {
    const Case_T cases[] = {
        {"for", "int f (void)\n{\n  for (i = 0; i < n; i++)\n", 3, Below, Loop, Expect_T::Silent},
        {"while after a brace", "int f (void)\n{\n  } while (x) {\n", 3, Below, Loop, Expect_T::Silent},
        {"do", "int f (void)\n{\n  do {\n", 3, Below, Loop, Expect_T::Silent},
        {"after else", "int f (void)\n{\n  else for (;;)\n", 3, Below, Loop, Expect_T::Silent},
        {"after a label", "int f (void)\n{\nagain: while (x)\n", 3, Below, Loop, Expect_T::Silent},
        {"a macro like a call before a block", "int f (void)\n{\n  list_for_each (p, h) {\n", 3, Below, Loop, Expect_T::Silent},
        {"a macro like a call, its block on the next line", "int f (void)\n{\n  FOR_EACH_BB (bb)\n    {\n", 3, Below, Loop, Expect_T::Silent},
        {"a macro like a call after an if's condition", "int f (void)\n{\n  if (x)\n    FOR_EACH_BB (bb)\n", 4, Below, Loop, Expect_T::Silent},
        {"a call alone on a line, an argument of the line before", "int f (void)\n{\n  x = g (a,\n         h (b)\n         ? 8 : 4);\n", 4, Below, Loop, Expect_T::Mismatch},
        {"a call alone on a line, the operand of the line before", "int f (void)\n{\n  if (a &&\n      h (b)\n      && c)\n", 4, Above, Loop, Expect_T::Mismatch, 0, 5},
        {"the statement inserted above the loop", "int f (void)\n{\n  i = 0;\n  for (;;)\n", 3, Below, Loop, Expect_T::Mismatch},
        {"a call statement", "int f (void)\n{\n  g (p, h);\n", 3, Below, Loop, Expect_T::Mismatch},
        {"a call that goes on", "int f (void)\n{\n  g (p,\n", 3, Below, Loop, Expect_T::Mismatch},
        {"a head at file scope", "static int\nf (int x)\n", 2, Below, Loop, Expect_T::Mismatch},
        {"for in a comment", "int f (void)\n{\n  x = 1; /* for (;;) */\n", 3, Below, Loop, Expect_T::Mismatch},
        {"for in a string", "int f (void)\n{\n  puts (\"for (;;)\");\n", 3, Below, Loop, Expect_T::Mismatch},
        {"a directive holds no loop", "#define EACH(x) \\\n  for (x = 0; x < 9; x++)\n", 2, Below, Loop, Expect_T::Mismatch},
        {"#if 0 code is no code", "#if 0\n  for (;;) {}\n#endif\n", 2, Below, Loop, Expect_T::Mismatch},
        {"an above mark after the loop head", "int f (void)\n{\n  while (x)\n", 3, Above, Loop, Expect_T::Silent},
    };
    for (const auto& c : cases) Expect(Language_T::C, c);
}

// Whether a call begins on a line can depend on the next one. "x = compute_it" is a call because
// "(a, b);" follows, and "x = a" is none because "+ b;" does. A closing parenthesis at the line's
// end is a callee in "(*info->callbacks->undefined_symbol)" but not when it closes a for head, an
// if's condition or a cast, although a parenthesis follows there too.
TEST(CheckCode, CCalls) {
    // Words such as if, return and sizeof also stand before a parenthesis and must not count as
    // names called. Heads and prototypes have the shape of a call as well; what tells them apart
    // is that they declare.
    const Case_T cases[] = {
        {"an assignment from a call", "int f (void)\n{\n  x = g (y);\n", 3, Below, Call, Expect_T::Silent},
        {"a call through a pointer", "int f (void)\n{\n  (*handler) (x);\n", 3, Below, Call, Expect_T::Silent},
        {"a call through a table", "int f (void)\n{\n  if (!abfd->xvec->_bfd_set_format[(int) bfd_object] (abfd))\n", 3, Below, Call, Expect_T::Silent},
        {"a call through a member", "int f (void)\n{\n  s->fn (x);\n", 3, Below, Call, Expect_T::Silent},
        {"the name ends the line, its arguments the next", "int f (void)\n{\n  x = compute_it\n    (a, b);\n", 3, Below, Call, Expect_T::Silent},
        {"a callee in parentheses ends the line", "int f (void)\n{\n      (*info->callbacks->undefined_symbol)\n\t(info, name);\n", 3, Below, Call, Expect_T::Silent},
        {"a loop's head ends the line, its body calls through a pointer", "int f (void)\n{\n  for (i = 0; i < n; i++)\n    (*fn) (i);\n", 3, Below, Call, Expect_T::Mismatch},
        {"an if's condition ends the line", "int f (void)\n{\n  if (x->y)\n    (*fn) (i);\n", 3, Above, Call, Expect_T::Mismatch, 0, 4},
        {"the callee goes on at the next line", "int f (void)\n{\n  if (!(*info->callbacks\n        ->add_archive_element) (info, abfd))\n", 3, Below, Call, Expect_T::Silent},
        {"a member goes on at the next line, no call", "int f (void)\n{\n  x = info->callbacks\n        ->count;\n", 3, Below, Call, Expect_T::Mismatch},
        {"a cast ends the line", "int f (void)\n{\n  x = (int)\n    (y + 1);\n", 3, Below, Call, Expect_T::Mismatch},
        {"a name ends the line, no call follows", "int f (void)\n{\n  x = a\n    + b;\n", 3, Below, Call, Expect_T::Mismatch},
        {"a call in a for head", "int f (void)\n{\n  for (i = 0; i < strlen (s); i++)\n", 3, Below, Call, Expect_T::Silent},
        {"if", "int f (void)\n{\n  if (x)\n", 3, Below, Call, Expect_T::Mismatch},
        {"return", "int f (void)\n{\n  return (x);\n", 3, Below, Call, Expect_T::Mismatch},
        {"sizeof and a cast", "int f (void)\n{\n  n = sizeof (x) + (int) (y);\n", 3, Below, Call, Expect_T::Mismatch},
        {"a declaration", "int f (void)\n{\n  int x;\n", 3, Below, Call, Expect_T::Mismatch},
        {"a head is no call", "static int\nf (int x)\n", 2, Below, Call, Expect_T::Mismatch},
        {"a prototype is no call", "extern int f (int x);\n", 1, Below, Call, Expect_T::Mismatch},
        {"a call in a comment", "int f (void)\n{\n  x = 1; // g (y);\n", 3, Below, Call, Expect_T::Mismatch},
        {"an above mark after a call", "int f (void)\n{\n  g (y);\n", 3, Above, Call, Expect_T::Silent},
    };
    for (const auto& c : cases) Expect(Language_T::C, c);
}

// A head may be spread over lines, and a mark may aim at its return type or at its name: for
// "static int" above "foo (void)", targets 1 and 2 are both accepted. A return type alone is
// accepted just when a head follows, so "static int" at the end of the file is a mismatch, and so
// is "static" above "int" and "count;".
TEST(CheckCode, CSubprograms) {
    const Case_T cases[] = {
        {"a head on one line", "static int foo (void)\n{\n", 1, Below, Sub, Expect_T::Silent},
        {"GNU style: the name line", "static int\nfoo (void)\n{\n", 2, Below, Sub, Expect_T::Silent},
        {"GNU style: the return type above the name", "static int\nfoo (void)\n{\n", 1, Below, Sub, Expect_T::Silent},
        {"GNU style, a blank and a comment between", "static const char *\n\n/* odd */\nfoo (void)\n", 1, Below, Sub, Expect_T::Silent},
        {"GNU style: the name alone, its parameters below", "bool\n_bfd_noarchive_write_armap\n  (bfd *arch, unsigned int len)\n", 2, Below, Sub, Expect_T::Silent},
        {"GNU style: type, name and parameters on three lines", "char *\nelfcore_write_prpsinfo\n  (bfd *abfd, char *buf)\n", 1, Below, Sub, Expect_T::Silent},
        {"GNU style: static and the type on lines of their own", "static\nbool\nfoo (int x)\n", 1, Below, Sub, Expect_T::Silent},
        {"GNU style: the star of the type on the name line", "const char\n    *get_name (int type);\n", 2, Below, Sub, Expect_T::Silent},
        {"GNU style: the type above a name line that begins with its star", "const char\n    *get_name (int type);\n", 1, Below, Sub, Expect_T::Silent},
        {"words alone, then a declaration", "static\nint\ncount;\n", 1, Below, Sub, Expect_T::Mismatch},
        {"a return type alone, no head after it", "struct foo\n{\n", 1, Below, Sub, Expect_T::Mismatch},
        {"a return type alone at the end", "static int\n", 1, Below, Sub, Expect_T::Mismatch},
        {"a prototype", "extern int foo (int);\n", 1, Below, Sub, Expect_T::Silent},
        {"with an attribute in front", "__attribute__ ((noreturn)) void die (const char *m);\n", 1, Below, Sub, Expect_T::Silent},
        {"the name in parentheses", "size_t\n(htab_size) (htab_t htab)\n", 2, Below, Sub, Expect_T::Silent},
        {"a head inside extern \"C\"", "extern \"C\" {\nint foo (int);\n}\n", 2, Below, Sub, Expect_T::Silent},
        {"extern \"C\", its brace on the next line", "extern \"C\"\n{\nint foo (int);\n}\n", 3, Below, Sub, Expect_T::Silent},
        {"after a function with two heads under #ifdef", "#ifdef X\nint f (int a) {\n#else\nint f (int a, int b) {\n#endif\n  return 0;\n}\nint g (void);\n", 8, Below, Sub, Expect_T::Silent},
        {"after an #if 0 block holding a brace", "#if 0\nint f (void) {\n#endif\nint g (void);\n", 4, Below, Sub, Expect_T::Silent},
        {"after nested #if inside #if 0", "#if 0\n#ifdef Y\n{\n#endif\n}\n#else\nint h;\n#endif\nint g (void);\n", 9, Below, Sub, Expect_T::Silent},
        {"a call in a body", "int f (void)\n{\n  foo (x);\n", 3, Below, Sub, Expect_T::Mismatch},
        {"a variable at file scope", "static int count = 0;\n", 1, Below, Sub, Expect_T::Mismatch},
        {"a typedef of a function type", "typedef int handler (int);\n", 1, Below, Sub, Expect_T::Mismatch},
        {"a function pointer variable", "static int (*hook) (int);\n", 1, Below, Sub, Expect_T::Mismatch},
        {"a function returning a pointer to a function", "extern int (*XSynchronize(\n    Display*,\n    Bool\n))(\n    Display*\n);\n", 1, Below, Sub, Expect_T::Silent},
        {"extern \"C++\" before a prototype", "extern \"C++\" int at_quick_exit (void (*f) (void));\n", 1, Below, Sub, Expect_T::Silent},
        {"a call in a body after extern \"C++\" and a prototype", "extern \"C++\" int f (int);\nint g (void)\n{\n  h (x);\n", 4, Below, Sub, Expect_T::Mismatch},
        {"an above mark after the name line", "static int\nfoo (int a,\n", 2, Above, Sub, Expect_T::Silent},
    };
    for (const auto& c : cases) Expect(Language_T::C, c);
}

// The word "for" does not settle it in Ada, because "for T'Size use 32;" and "for R use record"
// begin with it too. The reader must find the word "loop", which in the second row stands two
// lines below the target. A name and a colon are a label in "Outer : loop" and a declaration in
// "Count : Natural := 0;".
TEST(CheckCode, AdaLoops) {
    const Case_T cases[] = {
        {"for", "      for I in A'Range loop\n", 1, Below, Loop, Expect_T::Silent},
        {"for, the loop word on the next line", "      for J in reverse\n        1 .. N\n      loop\n", 1, Below, Loop, Expect_T::Silent},
        {"a named loop", "   Outer : loop\n", 1, Below, Loop, Expect_T::Silent},
        {"a named for loop, in capitals", "   Outer : FOR E of List LOOP\n", 1, Below, Loop, Expect_T::Silent},
        {"while", "      while not Done loop\n", 1, Below, Loop, Expect_T::Silent},
        {"an attribute clause is no loop", "   for T'Size use 32;\n", 1, Below, Loop, Expect_T::Mismatch},
        {"a record clause is no loop", "   for R use record\n", 1, Below, Loop, Expect_T::Mismatch},
        {"the end of a loop", "      end loop;\n", 1, Below, Loop, Expect_T::Mismatch},
        {"a statement", "      X := 1;\n", 1, Below, Loop, Expect_T::Mismatch},
        {"loop in a comment", "      X := 1;  -- loop\n", 1, Below, Loop, Expect_T::Mismatch},
        {"a declaration, not a label", "      Count : Natural := 0;\n", 1, Below, Loop, Expect_T::Mismatch},
    };
    for (const auto& c : cases) Expect(Language_T::Ada, c);
}

// In Ada a name with parentheses may be a call or an index, and a bare name may be a call without
// parameters, so the reader gives the benefit of the doubt. A mismatch is expected just where the
// line can hold no call, as with reserved words, literals, plain declarations and heads.
// "Initialize;" and "null;" have the same shape, and the reserved word alone makes the difference.
TEST(CheckCode, AdaCalls) {
    // The quoting rows put a call after text that could mislead the reader. A double quote in '"'
    // must not open a string, the dashes in "--" must not open a comment, and in Character'('x')
    // the first tick belongs to the qualified expression, not to a character literal. A wrong
    // reading would swallow the call that follows and give a mismatch.
    const Case_T cases[] = {
        {"a call with parameters", "      Put_Line (\"x\");\n", 1, Below, Call, Expect_T::Silent},
        {"a bare name", "      Initialize;\n", 1, Below, Call, Expect_T::Silent},
        {"a dotted bare name", "      Ada.Text_IO.New_Line;\n", 1, Below, Call, Expect_T::Silent},
        {"a call or an index: never flagged", "      A (I) := 0;\n", 1, Below, Call, Expect_T::Silent},
        {"a function without parameters", "      T := Clock;\n", 1, Below, Call, Expect_T::Silent},
        {"a call in a declaration's constraint", "      R : String (1 .. Length (S));\n", 1, Below, Call, Expect_T::Silent},
        {"a call after a string holding dashes", "      X := \"--\"; Y := F (1);\n", 1, Below, Call, Expect_T::Silent},
        {"a call after a quote character", "      C := '\"'; F (1);\n", 1, Below, Call, Expect_T::Silent},
        {"a call after the tick character", "      if C = ''' then Go (1); end if;\n", 1, Below, Call, Expect_T::Silent},
        {"a call after a qualified character", "      C := Character'('x'); Go (1);\n", 1, Below, Call, Expect_T::Silent},
        {"a default in a head", "   procedure P (X : T := Make (1));\n", 1, Below, Call, Expect_T::Silent},
        {"an expression function's body", "   function F return T is (G (1));\n", 1, Below, Call, Expect_T::Silent},
        {"a head", "   procedure Foo (X : Integer) is\n", 1, Below, Call, Expect_T::Mismatch},
        {"a head's name after its word", "   with procedure\n     Action (Key : String);\n", 2, Below, Call, Expect_T::Mismatch},
        {"a head with a literal default", "   function Copy (S : List; C : Count_Type := 0) return List;\n", 1, Below, Call, Expect_T::Mismatch},
        {"an instantiation", "   procedure Free is new Ada.Unchecked_Deallocation (T, T_Access);\n", 1, Below, Call, Expect_T::Mismatch},
        {"null", "      null;\n", 1, Below, Call, Expect_T::Mismatch},
        {"the end of a block", "      end if;\n", 1, Below, Call, Expect_T::Mismatch},
        {"the end of a subprogram", "   end Foo;\n", 1, Below, Call, Expect_T::Mismatch},
        {"a loop over literals", "      for I in 1 .. 10 loop\n", 1, Below, Call, Expect_T::Mismatch},
        {"a declaration", "      X, Y : Integer;\n", 1, Below, Call, Expect_T::Mismatch},
        {"a call in a comment", "      null;  -- Go (1);\n", 1, Below, Call, Expect_T::Mismatch},
    };
    for (const auto& c : cases) Expect(Language_T::Ada, c);
}

TEST(CheckCode, AdaSubprograms) {
    const Case_T cases[] = {
        {"a body", "   procedure Foo is\n", 1, Below, Sub, Expect_T::Silent},
        {"overriding", "   overriding procedure Finalize (X : in out T);\n", 1, Below, Sub, Expect_T::Silent},
        {"not overriding", "   not overriding function Length (C : T) return Natural;\n", 1, Below, Sub, Expect_T::Silent},
        {"overriding alone on its line", "   overriding\n   procedure Adjust (X : in out T);\n", 1, Below, Sub, Expect_T::Silent},
        {"an operator", "   function \"+\" (L, R : T) return T;\n", 1, Below, Sub, Expect_T::Silent},
        {"an entry", "      entry Seize;\n", 1, Below, Sub, Expect_T::Silent},
        {"a generic formal subprogram", "      with function \"<\" (L, R : T) return Boolean is <>;\n", 1, Below, Sub, Expect_T::Silent},
        {"a generic subprogram", "generic\n", 1, Below, Sub, Expect_T::Silent},
        {"the name on the line after with procedure", "   generic\n     with procedure\n       Action\n         (Key : String);\n", 3, Below, Sub, Expect_T::Silent},
        {"an operator's name after function", "   function\n     \"+\" (L, R : T) return T;\n", 2, Above, Sub, Expect_T::Silent},
        {"an access type's profile", "   type P is access\n     procedure (X : Integer);\n", 2, Below, Sub, Expect_T::Mismatch},
        {"overriding before no head", "   overriding\n   X : Integer;\n", 1, Below, Sub, Expect_T::Mismatch},
        {"a declaration", "   X : Integer;\n", 1, Below, Sub, Expect_T::Mismatch},
        {"a package", "package body P is\n", 1, Below, Sub, Expect_T::Mismatch},
        {"a pragma", "   pragma Inline (Foo);\n", 1, Below, Sub, Expect_T::Mismatch},
        {"a call", "      Foo (1);\n", 1, Below, Sub, Expect_T::Mismatch},
        {"an above mark after the head", "   function F\n", 1, Above, Sub, Expect_T::Silent},
    };
    for (const auto& c : cases) Expect(Language_T::Ada, c);
}

TEST(CheckCode, TargetsNotFollowed) {
    // A line the history has let go, and a line past the end: nothing is known, nothing is said.
    std::string many = "int f (void)\n{\n  g (x);\n";
    for (int i = 0; i < 10; ++i) many += "  h (y);\n";
    Expect(Language_T::C, {"a target long gone", many, 3, Above, Loop, Expect_T::Unseen, 0, 13});
    Expect(Language_T::C, {"past the end", "int x;\n", 2, Below, Loop, Expect_T::Unseen});
    // The languages differ here: a C target inside a comment is seen and reported as such, while
    // an Ada line that holds just a comment counts as unseen and raises no complaint.
    Expect(Language_T::Ada, {"an Ada comment line is never a target", "   -- note\n", 1, Below, Any, Expect_T::Unseen});
}

TEST(CheckCode, QuestionsOnlyForAboveAndBelowMarks) {
    using Marks::Scanners::Relation_T;
    const struct {
        const char* Name;
        Position_T Position;
        Relation_T Relation;
        Line_T Target, Mark;
        bool Asked;
        Part_T Part;
    } cases[] = {
        {"below", Below, Relation_T::Any, 5, 3, true, Loop},
        {"above, this", Above, Relation_T::This, 2, 3, true, Loop},
        {"containing: the comment question only", Below, Relation_T::Contain, 5, 3, true, Any},
        {"spanning: the comment question only", Above, Relation_T::Span, 2, 3, true, Any},
        {"here", Position_T::Here, Relation_T::Any, 3, 3, false, Loop},
        {"no position word", Position_T::Any, Relation_T::Any, 3, 3, false, Loop},
        {"above, no line before it", Above, Relation_T::Any, 1, 1, false, Loop},
    };
    for (const auto& c : cases) {
        Marks::Results::Result_T r;
        r.Editor_Line = c.Target;
        r.Mark_Editor_Line = c.Mark;
        r.Keys = {Loop, c.Position, c.Relation};
        auto q = Question_For(r, 9);
        // Fatal, because q is read below. For a row that expects no question the comparison ends
        // here, and its Part is not looked at.
        ASSERT_EQ(q.has_value(), c.Asked) << c.Name;
        if (!q) continue;
        EXPECT_EQ(q->Part, c.Part) << c.Name;
        EXPECT_EQ(q->Target, c.Target) << c.Name;
        EXPECT_EQ(q->Token, 9u) << c.Name;
    }
}

// The texts are compared whole, so a change of wording must be made here too. The position alone
// turns the advice round: with Below the code line is the first one after the comment and the mark
// goes above it, with Above it is the last one before and the mark goes below it.
TEST(CheckCode, MessagesNameTheLines) {
    Answer_T a;
    a.Target = 5;
    a.Seen = a.In_Comment = true;
    a.Code_Line = 7;
    a.Position = Below;
    EXPECT_EQ(Comment_Message(a),
              "the target, line 5, is inside a comment; the first code line after it is line 7: put the mark right "
              "above that line");
    a.Position = Above;
    a.Code_Line = 2;
    EXPECT_EQ(Comment_Message(a),
              "the target, line 5, is inside a comment; the last code line before it is line 2: put the mark right "
              "below that line");
    Answer_T p;
    p.Target = 4;
    p.Part = Loop;
    p.Part_Mismatch = true;
    // What the line holds instead of the wanted part gives the closing suggestion, here a call
    // where a loop was asked for.
    p.Holds = Holds_T::Call;
    EXPECT_EQ(Part_Message(p), "no loop begins on line 4, the target; it holds a call: did you mean \"call\"?");
}

}  // namespace

namespace {

// Two readers' answers to the same question agree in everything they say.
void Expect_Same_Answer(const Answer_T& a, const Answer_T& b) {
    // The token names the question answered. As the callers compare two lists place by place, this
    // also holds the readers to the same order of answers.
    EXPECT_EQ(a.Token, b.Token);
    EXPECT_EQ(a.Seen, b.Seen);
    EXPECT_EQ(a.In_Comment, b.In_Comment);
    EXPECT_EQ(a.Code_Line, b.Code_Line);
    EXPECT_EQ(a.Part_Mismatch, b.Part_Mismatch);
    EXPECT_EQ(a.Holds, b.Holds);
}

// Bytes rich in what the readers stop at, in lines of every length, some over 2000 bytes.
std::string Random_Code(std::mt19937& random) {
    // Openers and closers are drawn independently, so comments, strings, braces and conditionals
    // are often left open or closed without having been opened. Pieces that meet can also form new
    // tokens: "/" followed by "*" opens a comment.
    static const std::string_view pieces[] = {
        "/*", "*/", "//", "\"", "'", "\\", "R\"x(", ")x\"", "{", "}", "#if 0", "#endif", "#else", "#if X",
        "for", "while", "(", ")", "f", " ", "\t", "--", "1'0", "extern \"C\" {", "procedure", "loop", ";", "\n",
        "\n", "\n", "\r\n", "\f", "  #", "#define X", "*", "/", "a/b", "#ifdef Y", "#elif 1", "\\\n", "void f (void)", "extern \"C++\" int"};
    std::string text;
    const std::size_t size = random() % 3000;
    // The last piece is not cut, so the text may run past size. A size of 0 gives an empty text,
    // for which the tests feed no line at all.
    while (text.size() < size) {
        if (random() % 200 == 0) text += std::string(2000 + random() % 2500, 'x');
        text += pieces[random() % std::size(pieces)];
    }
    return text;
}

}  // namespace

// Whatever the bytes, every question gets exactly one answer, by the end of the file, and no answer comes
// for a question not asked.
TEST(CheckCode, EveryQuestionIsAnsweredOnceWhateverTheBytes) {
    // A fixed seed gives the same sequence in every run, so a failing round can be repeated.
    std::mt19937 random(5);
    for (int round = 0; round < 400; ++round) {
        const std::string text = Random_Code(random);
        const auto lines = Lines_Of(text);
        for (auto language : {Language_T::C, Language_T::Ada}) {
            Reader_T reader(language);
            // Counts answers by token. The token is the index of the line at which the question
            // was put, and a line has at most one question, so no two questions share a count.
            std::vector<int> answered(lines.size() + 2, 0);
            std::uint64_t asked = 0;
            auto take = [&]() {
                for (const Answer_T& a : reader.Answers()) {
                    // Stops the gathering before a token from nowhere could write outside the
                    // counts. It leaves just the lambda, and the failure is still recorded.
                    ASSERT_LT(a.Token, answered.size());
                    ++answered[a.Token];
                }
                reader.Clear_Answers();
            };
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const auto n = static_cast<Line_T>(i + 1);
                Feed_Line(reader, n, lines[i]);
                if (random() % 3 == 0) {
                    const auto part = static_cast<Part_T>(random() % 4);
                    const bool below = random() % 2 == 0;
                    const Line_T target = below ? n : std::max<Line_T>(1, n - random() % 3);
                    reader.Ask({i, target, below ? Below : Above, part});
                    ++asked;
                }
                take();
            }
            reader.End();
            take();
            std::uint64_t total = 0;
            for (int n : answered) {
                // Needed beside the total: a question answered twice could otherwise make up for
                // one left unanswered, and the sum would still match.
                EXPECT_LE(n, 1);
                total += static_cast<std::uint64_t>(n);
            }
            EXPECT_EQ(total, asked) << "round " << round;
        }
    }
}

// The lines of a run that the file's reader passed in bulk, handed over at once, leave the reader as the
// same lines one by one would: every answer the same, whatever the bytes and wherever the runs begin and end.
// The lines one by one go to a reader that reads every line as it comes; the runs to one that keeps them.
void Expect_Runs_As_Lines(const std::string& text, const std::vector<std::vector<Question_T>>& questions,
                          const std::vector<bool>& cut) {
    const auto lines = Lines_Of(text);
    for (auto language : {Language_T::C, Language_T::Ada}) {
        SCOPED_TRACE(language == Language_T::C ? "C" : "Ada");
        std::vector<Answer_T> answers[2];
        // Pass 0 feeds line by line to a reader that keeps nothing and gives the answers to
        // compare with; pass 1 hands over runs. In pass 0 no line enters a run, so flush does no
        // more than gather answers.
        for (int runs = 0; runs < 2; ++runs) {
            Reader_T reader(language, runs == 0 ? 0 : Reader_T::Default_Keep_Room);
            auto take = [&]() {
                answers[runs].insert(answers[runs].end(), reader.Answers().begin(), reader.Answers().end());
                reader.Clear_Answers();
            };
            std::string run;
            Line_T run_first = 0, run_count = 0;
            auto flush = [&]() {
                // Passed gets the text of the lines with their line feeds, the number of the first
                // and how many there are. The string is emptied and filled again right after, so
                // its bytes stay put just until the call returns.
                if (run_count > 0) reader.Passed(run, run_first, run_count);
                run.clear();
                run_count = 0;
                take();
            };
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const auto n = static_cast<Line_T>(i + 1);
                std::string_view bytes = lines[i];
                // As the file's reader passes them: never the first line, an over-long one, or the line a
                // question follows.
                if (runs == 1 && i > 0 && bytes.size() <= 2000 && (i >= questions.size() || questions[i].empty())) {
                    if (run_count == 0) run_first = n;
                    run.append(bytes);
                    run += '\n';
                    ++run_count;
                    // A cut after this line hands over the run early, so that runs also end where
                    // no question forces it. An empty list of cuts leaves the runs as long as they
                    // can be.
                    if (i < cut.size() && cut[i]) flush();
                    continue;
                }
                // The run gathered so far lies before this line and must reach the reader first,
                // or the lines would arrive out of order.
                flush();
                Feed_Line(reader, n, bytes);
                take();
                if (i < questions.size()) {
                    for (const Question_T& q : questions[i]) reader.Ask(q);
                }
                take();
            }
            // A run that reaches the last line has no single line after it to hand it over.
            flush();
            reader.End();
            take();
        }
        // Fatal, because the loop below reads both lists by the same index.
        ASSERT_EQ(answers[0].size(), answers[1].size());
        for (std::size_t k = 0; k < answers[0].size(); ++k) {
            const Answer_T& a = answers[0][k];
            const Answer_T& b = answers[1][k];
            SCOPED_TRACE("answer " + std::to_string(k) + " to line " + std::to_string(a.Target));
            Expect_Same_Answer(a, b);
        }
    }
}

TEST(CheckCode, LinesInRunsAreReadAsLinesOneByOne) {
    // Sources whose state a run must carry to the line asked about, the last, past the lines of the run
    // that are read one by one: every part asked.
    const std::string last_lines = "// 1\n// 2\n// 3\n// 4\n// 5\n// 6\n";
    const std::string sources[] = {
        "\nextern \"C++\" int f (int);\nvoid g (void)\n{\n" + last_lines + "  h (x);\n",
        "\nextern \"C\" {\nint f (int);\n}\nvoid g (void)\n{\n" + last_lines + "  h (x);\n",
        "\n/* a\n#if 0 */\nvoid g (void)\n{\n" + last_lines + "  h (x);\n",
        "\n  s = R\"x(\n*/ { //\n)x\";\n" + last_lines + "  for (;;) {}\n",
        "\n// a \\\n  { b\n  c = '{';\n" + last_lines + "  while (x) {}\n",
        "\n#if 0\n{\n#else\n}\n#endif\n" + last_lines + "int f (void)\n",
    };
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        const auto lines = Lines_Of(source);
        std::vector<std::vector<Question_T>> questions(lines.size());
        const auto last = static_cast<Line_T>(lines.size());
        for (std::uint64_t part = 0; part < 4; ++part) {
            // Four questions about the same last line, one for each part value from 0 to 3, with
            // the part as token so that the answers can be told apart.
            questions.back().push_back({part, last, Below, static_cast<Part_T>(part)});
        }
        Expect_Runs_As_Lines(source, questions, {});
    }
    std::mt19937 random(20270102);
    for (auto kind : {Marks::Bytes::Kind_T::Plain, Marks::Bytes::Kind_T::Fast}) {
        Marks::Bytes::Use(kind);
        for (int round = 0; round < 600; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const std::string text = Random_Code(random);
            const auto lines = Lines_Of(text);
            // The lines a question is asked at, with their questions, and where the runs are cut.
            std::vector<std::vector<Question_T>> questions(lines.size());
            std::vector<bool> cut(lines.size());
            for (std::size_t i = 0; i < lines.size(); ++i) {
                // Drawn before the test for a question, so that every line has its value. At a
                // line with a question it has no effect, because that line is not in a run.
                cut[i] = random() % 8 == 0;
                if (random() % 6 != 0) continue;
                const auto part = static_cast<Part_T>(random() % 4);
                const bool below = random() % 2 == 0;
                const auto n = static_cast<Line_T>(i + 1);
                // An above question may look up to six lines back, so its target can lie in a run
                // already handed over, and the reader must still be able to answer for it.
                const Line_T target = below ? n : std::max<Line_T>(1, n - static_cast<Line_T>(random() % 7));
                questions[i].push_back({i, target, below ? Below : Above, part});
            }
            Expect_Runs_As_Lines(text, questions, cut);
        }
    }
    Marks::Bytes::Use(Marks::Bytes::Kind_T::Fast);
}

// A reader restarted for another file answers as one made for it, whatever the file before left in it.
TEST(CheckCode, ARestartedReaderAnswersAsANewOne) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The languages alternate, so a restart is tested in both directions, from Ada to C and
        // from C to Ada.
        const auto language = round % 2 == 0 ? Language_T::C : Language_T::Ada;
        const auto before = Lines_Of(Random_Code(random));
        const auto lines = Lines_Of(Random_Code(random));
        // A question at every line, about it or one of the six before.
        auto questions_for = [&](const std::vector<std::string>& text) {
            std::vector<Question_T> questions;
            for (std::size_t i = 0; i < text.size(); ++i) {
                const auto n = static_cast<Line_T>(i + 1);
                questions.push_back({i, std::max<Line_T>(1, n - static_cast<Line_T>(random() % 7)),
                                     random() % 2 == 0 ? Below : Above, static_cast<Part_T>(random() % 4)});
            }
            return questions;
        };
        // The questions draw from the same generator as the texts, so they are made once and kept.
        // Making them anew for the second reader would give it other questions, and the answers
        // could not be compared.
        const auto questions_before = questions_for(before);
        const auto questions = questions_for(lines);
        // Puts one question after each line, so asked must be at least as long as text. The
        // reader's list is emptied on the way and after the end, so no answer from one file turns
        // up among those of the next.
        auto feed = [](Reader_T& reader, const std::vector<std::string>& text, const std::vector<Question_T>& asked) {
            std::vector<Answer_T> answers;
            for (std::size_t i = 0; i < text.size(); ++i) {
                Marks::Results::Line_Event_T e;
                e.Line = e.Editor_Line = static_cast<Line_T>(i + 1);
                // Of a line over 2000 bytes just the first 2000 are fed, as a single event. Both
                // readers get the same shortened line, so the comparison holds.
                e.Bytes = std::string_view(text[i]).substr(0, 2000);
                reader.Line(e);
                reader.Ask(asked[i]);
                answers.insert(answers.end(), reader.Answers().begin(), reader.Answers().end());
                reader.Clear_Answers();
            }
            reader.End();
            answers.insert(answers.end(), reader.Answers().begin(), reader.Answers().end());
            reader.Clear_Answers();
            return answers;
        };
        Reader_T fresh(language);
        const auto expected = feed(fresh, lines, questions);
        // Made for the other language and fed a whole file in it, so Restart has to change the
        // language as well as drop comments, strings, braces and kept lines that the first file
        // left open. The answers to that first file are of no interest and are thrown away.
        Reader_T reused(language == Language_T::C ? Language_T::Ada : Language_T::C);
        feed(reused, before, questions_before);
        reused.Restart(language);
        const auto answers = feed(reused, lines, questions);
        // Fatal, so that the loop does not read past the end of expected when the restarted reader
        // gives more answers.
        ASSERT_EQ(answers.size(), expected.size());
        for (std::size_t i = 0; i < answers.size(); ++i) {
            const Answer_T& a = answers[i];
            const Answer_T& b = expected[i];
            Expect_Same_Answer(a, b);
        }
    }
}
