// SPDX-License-Identifier: Apache-2.0
// The mark engine: the state of the source file being scanned, the format choice per file, the dispatch of
// every line to the file's scanner, the placement of marks on their target lines (with the table of waiting
// "below" marks), the result lines on standard output and the diagnostics on standard error.
// Includes the scanner framework; the framework's parser calls back into Add_Mark from its .cpp only.
#pragma once

#include "marks-scanners.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace Marks {

// A line number as the driver counts it: 1 for the first line, again 1 after a page break. 64 bits wide, so
// a file of more than 2^31 lines keeps exact numbers; 0 means no line.
using Line_T = std::int64_t;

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

// For the lines of the current file that can change the output, in order: hands the line to the file's
// scanner; when the scanner says it is markable, writes the waiting "below" marks written on earlier lines
// with this line as target. Ignored in a file without format.
void Scan_Line(std::string_view text, Line_T line);

// The lines up to last were read without reaching the scanner (they cannot hold a mark, and no mark waits):
// the current line follows them, for the diagnostics and the end of the file. Ignored in a file without
// format, where the current line stays 0.
void Count_Lines(Line_T last);

// Whether "below" marks wait for a markable line: while they do, every line must reach Scan_Line.
bool Below_Marks_Waiting();

// For a line passed without Scan_Line (so not a mark line), taken back from the end of a run of such lines
// before the next line that reaches the scanner: tells whether it is markable, and if so makes it the last
// markable line.
bool Examine_Skipped_Line(std::string_view text, Line_T line);

// After the last line of every opened file, also after a read error: reports and writes the "below" marks
// still waiting, then returns to the state between files.
void End_File();

// Writes one line on standard error: the file name and a colon while a file is current, the current line
// number and a colon once a line has reached the scanner, then the message. Never changes the state.
void Put_Diagnostic(std::string_view message);

// Called by the parser once for every mark name of the current line, in order. A "here" mark, or one without
// position, is written at once with its own line; an "above" mark with the last markable line (or, when
// there is none, with its own line after a diagnostic); a "below" mark waits for the next markable line.
// The engine keeps its own copy of the name.
void Add_Mark(std::string_view name, Scanners::Mark_Keys_T keys);

// Writes one result line name,file,line,part,where for the current file on standard output. A name or file
// name that holds a comma, a double quote, a line feed or a carriage return is written between double
// quotes with its quotes doubled, except a name that is already a whole quoted field ("a,b"), which is
// written as it stands; so every line reads as five fields.
void Put_Result(std::string_view name, Scanners::Mark_Keys_T keys, Line_T line);

}  // namespace Marks
