// SPDX-License-Identifier: Apache-2.0
// The code on a mark's target line. A reader follows the C or Ada code of one file line by line, in the same
// single pass as scrivel, and tells of a target line whether it lies in a comment and whether the loop, call
// or subprogram head that the mark names begins on it. The checker asks when a result arrives and takes the
// answers as they are decided; the reader writes nothing and keeps a few lines of history, not the file.
#pragma once

#include "marks-results.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Check::Code {

using Marks::Line_T;

enum class Language_T : std::uint8_t { C, Ada };

// What the code of a target line is, as far as the messages name it. Nothing: the line holds no code at all
// (a preprocessor line, a string alone, a line inside #if 0).
enum class Holds_T : std::uint8_t { Nothing, Loop, Call, Subprogram, Other };

// A question about one result: Target is the editor line of its target. Part is the part to hold the line
// to, or Any when only the comment question is asked (no part word, or a relation that is not checked).
struct Question_T {
    std::uint64_t Token = 0;  // the caller's own, handed back with the answer
    Line_T Target = 0;
    Marks::Scanners::Position_T Position = Marks::Scanners::Position_T::Below;
    Marks::Scanners::Part_T Part = Marks::Scanners::Part_T::Any;
};

// The answer to one question. In_Comment and Part_Mismatch are the two findings; never both: a line in a
// comment holds no code to hold to a part.
struct Answer_T {
    std::uint64_t Token = 0;
    Line_T Target = 0;
    Marks::Scanners::Position_T Position = Marks::Scanners::Position_T::Below;
    Marks::Scanners::Part_T Part = Marks::Scanners::Part_T::Any;
    bool Seen = false;          // false: the target was not among the lines followed; nothing is known of it
    bool In_Comment = false;    // the target lies inside a comment or is a comment-only line
    Line_T Code_Line = 0;       // then: the first code line after it (below) or the last before it (above); 0 none
    bool Part_Mismatch = false; // the line's code does not hold the part asked about
    Holds_T Holds = Holds_T::Nothing;
};

// The question the two checks ask about a result, or none: only "above" and "below" marks are looked at, and
// not an "above" mark that stands for its own line for want of a line before it. The part is asked about
// only for marks with no relation word or "this".
std::optional<Question_T> Question_For(const Marks::Results::Result_T& result, std::uint64_t token);

// The two findings' messages, without the check's name: "the target, line 5, is inside a comment; ...".
std::string Comment_Message(const Answer_T& answer);
std::string Part_Message(const Answer_T& answer);

// What a C reader carries from one line to the next. Plain value; the start of a line's state is kept with
// it, so the line can be read again, token by token, when a question comes.
struct C_State_T {
    enum class Mode_T : std::uint8_t { Code, Block_Comment, Line_Comment, String, Raw_String };
    Mode_T Mode = Mode_T::Code;
    bool Directive = false;   // inside a preprocessor line, continued by a backslash
    int If0 = 0;              // the nesting of #if inside a #if 0 block; 0: not in one
    int Depth = 0;            // open braces
    int Extern_C = -1;        // the depth outside an open extern "C" block; -1: none
    bool Extern_C_Next = false;  // extern "C" was the last code: the next brace opens no scope
    std::uint8_t Raw_Size = 0;
    char Raw_Delimiter[16] = {};
};

// The depth at each open #if and after its first branch (-1: still in it), so that the branches of a
// conditional count once. Only the reading of every line in order keeps it.
struct C_Conditionals_T {
    static constexpr int Max = 32;
    int Open = 0;
    int At_If[Max] = {};
    int After_First[Max] = {};
};

// One line as far as it was read: its first 2000 bytes, the state it began in, what the quick reading found.
struct Record_T {
    static constexpr std::size_t Max_Bytes = 2000;  // the first piece of a long line
    Line_T Line = 0;
    char Text[Max_Bytes];
    std::uint16_t Size = 0;
    std::uint16_t First = 0;   // the first byte that is no blank; Size when there is none
    C_State_T Start;
    bool Code = false;         // holds code
    bool Comment = false;      // holds a comment or begins inside one
    bool Candidate = false;    // a mark can stand for it: not blank and not opening with a comment opener
    Line_T Last_Code_Before = 0;
    std::string_view Bytes() const { return {Text, Size}; }
};

// One reader a file. Line takes every line event of the file in order (pieces of a long line included); Ask
// takes a question right after the line event of its target, or later; End marks the end of the file, after
// which every question asked has its answer. Answers are handed out in the order they are decided, which
// for a "below" mark whose answer needs later lines (the first code line after a comment, the name line of
// a head whose return type stands alone) is the line that decides it. Memory: a few lines, whatever the file.
// While no question waits, the whole lines handed on are only kept, up to keep_room bytes, and read when
// something asks for what they change: a question, a long line, the state at the next line, or room for more.
// The lines after a file's last question are then never read: End does not read them.
class Reader_T {
public:
    // keep_room: the bytes of whole lines kept to be read later; 0 reads every line as it comes.
    static constexpr std::size_t Default_Keep_Room = 16 * 1024;
    explicit Reader_T(Language_T language, std::size_t keep_room = Default_Keep_Room);
    // Begins another file as a reader made anew for it would, keeping the room it has taken.
    void Restart(Language_T language);

    void Line(const Marks::Results::Line_Event_T& line);
    // The same as a Line event for each of count whole lines, each with its line feed, the first numbered
    // editor_line, none over-long: the lines of a run that the file's reader passed in bulk. Only the state
    // the next lines need is followed through them, in steps from one byte that may change it to the next,
    // and the last lines a mark can stand for are read as Line reads them.
    void Passed(std::string_view lines, Line_T editor_line, Line_T count);
    void Ask(const Question_T& question);
    void End();

    // Whether the next line (the current one, while it comes in pieces) begins inside a C block comment.
    bool Next_Line_In_Comment() {
        Read_Kept();
        return State.Mode == C_State_T::Mode_T::Block_Comment;
    }

    // The answers decided since the last Clear_Answers.
    std::span<const Answer_T> Answers() const { return Decided; }
    void Clear_Answers() { Decided.clear(); }

private:
    // A question whose answer waits for the next code line.
    struct Waiting_T {
        Answer_T Answer;
        enum class Need_T : std::uint8_t { Code_Line, Head, Open_Paren } Need;
        int Lines = 0;  // the code lines that have kept it waiting
    };
    static constexpr std::size_t History_Size = 5;

    // Keeps count whole lines, the first numbered editor_line, each with its line feed (with_feed: one line,
    // without it), to be read later; false when there is no room for them, or a question waits.
    bool Keep(std::string_view lines, Line_T editor_line, Line_T count, bool with_feed);
    // Reads the lines kept, as Passed would have when they came.
    void Read_Kept();
    void Read_Line(const Marks::Results::Line_Event_T& line);
    void Pass(std::string_view lines, Line_T editor_line, Line_T count);
    void Finish_Line();
    const char* Follow_C(const char* p, const char* end);
    const char* Last_Ada_Code(const char* first, const char* end) const;
    void Settle(const Record_T& record, const Question_T& question);
    void Decide_Waiting(const Record_T& record);

    Record_T& Current() { return History[History_Next]; }

    Language_T Language;
    C_State_T State;
    C_Conditionals_T Conditionals;
    bool Rest_Is_Comment = false;   // an Ada comment began in an earlier piece of this line
    bool In_Line = false;           // the current line has come in pieces so far
    // The last lines a mark can stand for, a ring; the line being read takes the slot at History_Next and
    // keeps it when it is one.
    Record_T History[History_Size];
    std::size_t History_Next = 0;
    std::vector<Waiting_T> Waiting;
    std::vector<Answer_T> Decided;
    Line_T Last_Code_Line = 0;
    // The whole lines kept and not yet read, each with its line feed.
    std::size_t Keep_Room;
    std::string Kept;
    Line_T Kept_First = 0;
    Line_T Kept_Count = 0;
};

}  // namespace Check::Code
