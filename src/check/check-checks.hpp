// SPDX-License-Identifier: Apache-2.0
// The check framework of scrivel-check: what a check is (a name, a default severity, a one-line description,
// and the events of the run it wants to see), the table of the checks in force, and the dispatcher that turns
// the run's hooks into events for them. Owns what the run knows of the file being read; each check module
// registers its checks through Register, and Check::Command calls each module's start-up in order.
#pragma once

#include "marks-results.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Check {

enum class Severity_T : std::uint8_t { Note, Warning, Error };

// "note", "warning" or "error".
std::string_view Severity_Word(Severity_T severity);

// The kind of mark tag the current file's format has, which decides what a near form of it looks like.
// C_Tag: the C format's "/**Mark"; Ada_Tag: the fixed-tag format's "---Mark"; Own_Tag: a tag of the
// option-defined format; No_Tag: no line is a mark line (no format chosen, or no line can begin with both
// texts), or every line is.
enum class Tag_Kind_T : std::uint8_t { No_Tag, C_Tag, Ada_Tag, Own_Tag };

// What the run knows of the file being read, kept by the dispatcher and up to date before any check sees an
// event. The views are valid during an event only.
struct File_T {
    std::string_view Name;
    Tag_Kind_T Tag_Kind = Tag_Kind_T::No_Tag;
    std::string_view Tag;                     // the text every mark line begins with; empty with No_Tag
    Marks::Results::Line_Event_T Line;        // the latest line event; its numbers 0 before the first
    std::size_t Piece_Offset = 0;             // bytes of the current line before Line.Bytes (a long line)
    bool In_File = false;                     // between the file's Start_File and End_File
};

// The file being read, or the one last read.
const File_T& Current_File();

// The 1-based byte column of the byte at where, which points into the current line's bytes (1 when it
// does not), and the 1-based column counted in characters of UTF-8 (every byte that does not continue a
// character counts one), as SARIF counts them.
struct Column_T {
    std::int64_t Bytes = 1;
    std::int64_t Characters = 1;
};
Column_T Column_Of(const char* where);

// One check. Each concrete check is one object owned by its module, alive to the end of the run; Register
// hands the framework a non-owning pointer. A check that is disabled sees no event.
class Check_T {
public:
    // The events a check wants, as a mask of bits; it sees only those.
    enum Event_T : unsigned {
        On_Start_File = 1u << 0,
        On_Line = 1u << 1,
        On_Mark = 1u << 2,
        On_Result = 1u << 3,
        On_Message = 1u << 4,
        On_End_File = 1u << 5,
    };

    Check_T() = default;
    Check_T(const Check_T&) = delete;
    Check_T& operator=(const Check_T&) = delete;
    virtual ~Check_T() = default;

    // The name that --disable takes and every finding carries, in lower case with dashes.
    virtual std::string_view Name() const = 0;
    virtual Severity_T Severity() const = 0;
    // One line on what it finds, for --list-checks and the SARIF rule.
    virtual std::string_view Description() const = 0;
    virtual unsigned Events() const = 0;

    // Which lines a check that wants On_Line needs: every line (the default); or, with Every false, the
    // lines that hold Word in any letter case (two ASCII letters or more; none when empty) beside those
    // that every line hook gets (the first line, the line after a page break, the lines that reach the
    // scanner). The run then hands on only those, which saves the time of the others. A check that needs every
    // line but can take the lines the reader passes in bulk as runs sets Passed: it gets those in Passed_Lines
    // and the others in Line, unless a check that wants every line one by one is in force too.
    struct Line_Need_T {
        bool Every = true;
        std::string_view Word;
        bool Passed = false;
    };
    virtual Line_Need_T Line_Need() const { return {}; }

    // The events, in the order the run makes them; every one stands in Current_File() too.
    virtual void Start_File() {}
    virtual void Line(const Marks::Results::Line_Event_T&) {}
    // A run of lines passed in bulk, for a check whose Line_Need sets Passed; comes in order among the lines.
    virtual void Passed_Lines(const Marks::Results::Passed_Lines_T&) {}
    virtual void Mark(const Marks::Results::Mark_Event_T&) {}
    virtual void Result(const Marks::Results::Result_T&) {}
    virtual void Message(const Marks::Results::Message_T&) {}
    // The file's last event: after it, the file's findings are put in order and written.
    virtual void End_File() {}
};

using Check_Ref = Check_T*;

// A check whose name, severity, description and events are fixed when it is made: the base of most checks,
// which then override only the events they want.
class Fixed_Check_T : public Check_T {
public:
    Fixed_Check_T(std::string_view name, Severity_T severity, std::string_view description, unsigned events)
        : Name_(name), Severity_(severity), Description_(description), Events_(events) {}
    std::string_view Name() const final { return Name_; }
    Severity_T Severity() const final { return Severity_; }
    std::string_view Description() const final { return Description_; }
    unsigned Events() const final { return Events_; }

private:
    std::string_view Name_;
    Severity_T Severity_;
    std::string_view Description_;
    unsigned Events_;
};

// Empties the table of checks. Called first, before any check module's start-up.
void Start_Up();

// Adds a check at the end of the table; its events come in table order. Called by the check modules'
// start-ups. At most Max_Checks.
constexpr std::size_t Max_Checks = 32;
void Register(Check_Ref check);

// The registered checks, in table order, disabled ones included.
std::span<const Check_Ref> All();

// The check of that name, or none.
Check_Ref Find(std::string_view name);

// A disabled check sees no event, so it finds nothing. Before Install only.
void Disable(Check_Ref check);
bool Enabled(const Check_T* check);

// Sets the run's hooks so that every event reaches the enabled checks that want it, and the file's findings
// are written at its end. The result sink is replaced: no result line is written.
void Install();

}  // namespace Check
