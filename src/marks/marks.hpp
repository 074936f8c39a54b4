// SPDX-License-Identifier: Apache-2.0
// The mark engine: the state of the source file being scanned, the format choice per file, the dispatch of
// every line to the file's scanner, the placement of marks on their target lines (with the table of waiting
// "below" marks), and the messages on standard error. Results go as values to the result hook.
// Includes the scanner framework and the results; the framework's parser calls back into Add_Mark from its
// .cpp only.
#pragma once

#include "marks-results.hpp"
#include "marks-scanners.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace Marks {

// The capacity of the table of waiting "below" marks.
constexpr int Max_Below_Marks = 100;

// Brings the engine to its start-up state: no format chosen, no file, no waiting marks.
void Start_Up();

// For every command-line option, in order. "-auto" returns to the choice by file suffix; any other option
// goes to the registry, and whatever it returns (none included) is the format of the files named after it.
void Choose_Format(std::string_view option);

// At the start of every opened file, before its first line. Keeps its own copy of the name and takes the
// scanner chosen by option or, failing that, the first one that takes the name's suffix; reports
// "No format chosen." when there is none, and the file's lines are then ignored.
void Start_File(std::string name);

// The characters after the last "." of name (directory parts included), or the empty text when there is no
// ".". Points into name.
std::string_view File_Suffix(std::string_view name);

// Which lines of the current file may hold a mark, as its scanner says; none in a file without format.
Scanners::Mark_Lines_T Mark_Lines();

// The scanner of the current file (or of the last one, between files) once Start_File has chosen it; none in
// a file without format. Not owned.
Scanners::Scanner_Ref Current_Scanner();

// Every line number comes with the editor's number of the same line (every line feed counted, a page break
// not restarting it), for the values handed to the hooks; 0 there means the same as scrivel's.

// For the lines of the current file that can change the output, in order: hands the line to the file's
// scanner; when the scanner says it is markable, places the waiting "below" marks written on earlier lines
// with this line as target. Ignored in a file without format.
void Scan_Line(std::string_view text, Line_T line, Line_T editor_line = 0);

// The lines up to last were read without reaching the scanner (they cannot hold a mark, and no mark waits):
// the current line follows them, for the diagnostics and the end of the file. Ignored in a file without
// format, where the current line stays 0.
void Count_Lines(Line_T last, Line_T editor_last = 0);

// Whether "below" marks wait for a markable line: while they do, every line must reach Scan_Line.
bool Below_Marks_Waiting();

// For a line passed without Scan_Line (so not a mark line), taken back from the end of a run of such lines
// before the next line that reaches the scanner: tells whether it is markable, and if so makes it the last
// markable line.
bool Examine_Skipped_Line(std::string_view text, Line_T line, Line_T editor_line = 0);

// After the last line of every opened file, also after a read error: reports and places the "below" marks
// still waiting, then returns to the state between files.
void End_File();

// Every message scrivel writes goes through the three writers below, which also hand it to the message hook.

// Writes one line on standard error: the file name and a colon while a file is current, the current line
// number and a colon once a line has reached the scanner, then the message. The message concerns the current
// line, or the line with the editor's number editor_line when that is not 0 (an over-long line, which the
// prefix does not name). Never changes the state.
void Put_Diagnostic(std::string_view message, Line_T editor_line = 0);

// Writes one line on standard error about a file that the engine does not read: the file name (empty or not)
// and a colon, then the message.
void Put_File_Message(std::string_view file, std::string_view message);

// Writes one line on standard error about the command line or the run: the message alone.
void Put_Message(std::string_view message);

// Writes "Out of memory." on standard error without asking for memory (the hook may, and may fail), and
// notes that the run failed.
void Put_Out_Of_Memory();

// Called by the parser once for every mark name of the current line, in order. A "here" mark, or one without
// position, is placed at once on its own line; an "above" mark on the last markable line (or, when there is
// none, on its own line after a diagnostic); a "below" mark waits for the next markable line. Each placed
// mark goes to the result hook. The engine keeps its own copy of the name.
void Add_Mark(std::string_view name, Scanners::Mark_Keys_T keys);

}  // namespace Marks
