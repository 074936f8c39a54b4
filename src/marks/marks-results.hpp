// SPDX-License-Identifier: Apache-2.0
// What a run produces, as values: the results of the marks, every parsed mark, every line of a file and every
// message, each handed to a hook as it happens. scrivel's own hooks write the result lines (Marks::Csv) and
// take no other event; a second command, such as a checker, sets hooks of its own to see the run as it goes.
// Includes the scanner framework for the keyword types; the engine, the parser and the reader call the hooks.
#pragma once

#include "marks-scanners.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace Marks {

// A line number as the driver counts it: 1 for the first line, again 1 after a page break. 64 bits wide, so
// a file of more than 2^31 lines keeps exact numbers; 0 means no line.
using Line_T = std::int64_t;

namespace Results {

// One result: a mark name placed on its target line. Every line number comes twice: as scrivel numbers it
// (what the result line says) and as editors and compilers count it, every line feed counted and a page break
// not restarting the count. The texts are valid during the call only.
struct Result_T {
    std::string_view Name;
    std::string_view File;
    Line_T Line = 0;              // the target line
    Line_T Editor_Line = 0;
    Line_T Mark_Line = 0;         // the line the mark was written on
    Line_T Mark_Editor_Line = 0;
    Scanners::Mark_Keys_T Keys;   // part, position and relation
};

// One mark as the parser read it, handed on before any of its results and its keyword messages, also when it
// has no name. It stands on the line of the latest line event. The views point into that line's bytes, so
// the column of a word is its distance from the start of Line_Event_T::Bytes; valid during the call only.
struct Mark_Event_T {
    std::string_view Text;                        // what followed the tag, as the scanner gave it to the parser
    std::string_view Terminator;                  // the word that ends the mark text; empty when there is none
    Scanners::Mark_Keys_T Keys;                   // the keywords as they settled
    std::span<const std::string_view> Keywords;   // the leading keyword words in order, the filler "line" too
    std::span<const std::string_view> Names;      // every name in order, up to the terminator; may be empty
    bool Terminated = false;                      // the terminator word was found
};

// One line of the file being read, handed on once and in order as the reader takes it, before the line
// reaches the scanner (if it does): every line of the file, also those that are only counted; or, while
// Hooks_T::Line_Word is set, at least the lines that hold that word, those that reach the scanner, the
// first line, the line after a page break and the pieces of an over-long line; while Hooks_T::Passed_Lines
// is set, every line that does not go to Passed_Lines. Bytes are the
// line's bytes without its line feed, blanks included. A line of more than 2000 characters comes in pieces of
// 2000 bytes with Continued set, then its rest, all with the same numbers. After a page break the form feed
// that begins the line is not among the bytes (scrivel does not see it): Page_Break says it stands in front,
// as the line's first character for an editor. An empty last line (the file ends with a line feed) is none.
struct Line_Event_T {
    std::string_view Bytes;
    Line_T Line = 0;            // as scrivel numbers it
    Line_T Editor_Line = 0;     // as editors count it
    bool Page_Break = false;
    bool Continued = false;
};

// Lines that the reader passed in bulk, handed on as one run instead of a line event each: Bytes are whole
// lines, each with its line feed; Line and Editor_Line number the first. None of them is over-long, none is
// the first of the file, and no page break stands before or among them, so both numbers go up by one a line.
struct Passed_Lines_T {
    std::string_view Bytes;
    Line_T Line = 0;
    Line_T Editor_Line = 0;
    Line_T Count = 0;  // the lines of the run
};

// One message that scrivel writes on standard error, handed on as it is written. File is empty for a message
// that names no file (an option not recognised, the registry's overflow, "Out of memory."). Line is the
// number in the message's prefix (0: none); Editor_Line the editor's number of the line the message concerns
// (0: none), which for an over-long line is the long line itself while the prefix names the line before it.
struct Message_T {
    std::string_view File;
    Line_T Line = 0;
    Line_T Editor_Line = 0;
    std::string_view Text;  // the message without prefix and line feed
};

// The hooks of a run. Result and Start_File are the result sink; by default the CSV writer, which writes
// every result line on standard output. The others are none by default. A hook must not write on standard
// output, and it is called from inside the engine: it must not call back into the engine or the reader.
struct Hooks_T {
    void (*Start_File)(std::string_view name);   // a file is about to be read: its name, as results will give it
    void (*Result)(const Result_T& result);
    void (*Mark)(const Mark_Event_T& mark) = nullptr;
    void (*Line)(const Line_Event_T& line) = nullptr;
    void (*Message)(const Message_T& message) = nullptr;
    void (*End_File)() = nullptr;                // the file's last result and message have been handed on
    // Whether every message is also written on standard error, as scrivel writes it; a command that reports
    // the messages in a form of its own sets it false. "Out of memory." is written in any case.
    bool Write_Messages = true;
    // When not empty (two ASCII letters or more, in lower case), the line hook wants only the lines that hold
    // this word in any letter case, beside those that Line_Event_T names: the reader then passes the others
    // in bulk, as it does without a line hook. Empty: every line. The word narrows the lines of a file only
    // where the text its mark lines begin with holds the word, or where they begin with none; in a file of
    // another tag every line goes to Line, and none to Passed_Lines.
    std::string_view Line_Word = {};
    // When set beside Line, the lines that the reader passes in bulk (those that cannot reach the scanner and
    // do not hold Line_Word) come here as runs, and every other line to Line: every line once, in order.
    void (*Passed_Lines)(const Passed_Lines_T& lines) = nullptr;
};

// scrivel's own hooks: the CSV writer and nothing else.
Hooks_T Default_Hooks();

// The hooks in force; the default ones until Set_Hooks. Not reset by any module's start-up.
const Hooks_T& Hooks();
void Set_Hooks(const Hooks_T& hooks);

}  // namespace Results
}  // namespace Marks
