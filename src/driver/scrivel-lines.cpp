// SPDX-License-Identifier: Apache-2.0
#include "scrivel-lines.hpp"

#include "marks-bytes.hpp"
#include "marks-output.hpp"
#include "marks-results.hpp"
#include "marks-scanners.hpp"
#include "marks.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

namespace Scrivel::Lines {
namespace {

using Marks::Line_T;
using Marks::Scanners::Mark_Lines_T;

constexpr char Line_Feed = '\n';
constexpr char Form_Feed = '\f';

// Where passing in bulk stops within a line or two, it costs more than examining each line: a search that
// ends at once, then the look back. A pass of fewer than Dense_Pass lines hands the next Dense_Span lines to
// the scanner one by one, after which a pass is tried again.
constexpr std::uint64_t Dense_Pass = 2;
constexpr int Dense_Span = 256;

// The line feeds of lines handed on one by one are looked for this many bytes ahead for every line still
// to be handed on.
constexpr int Common_Reach = 64;

// A block is read to an address that is a multiple of this: the system copies a file's bytes to an aligned
// address faster (by a tenth of the read's time, where it was measured).
constexpr std::size_t Read_Alignment = 64;

Seam_T Seam;

// The bytes of the file in hand and where the reading stands. Data[Start, End) are read and not yet taken:
// Start is the start of a line, or of the rest of an over-long one, numbered Line. Data[Run, Start) are
// whole lines that were only counted since the last line that reached the scanner; their last markable
// line is looked for before the next line that does, and before they leave the buffer. A block is read
// behind the bytes kept, at most Max_Line_Length + 2 (a line that waits for the two bytes after its line
// feed), which are moved to end at an aligned address; Bytes::Slack bytes after End are readable.
struct Reader_T {
    alignas(Read_Alignment) char Data[Read_Alignment - 1 + Max_Line_Length + 2 + Block_Size + Marks::Bytes::Slack] = {};
    const char* Start = Data;
    char* End = Data;
    const char* Run = Data;
    Line_T Line = 1;
    Line_T Editor_Line = 1;     // the same line as editors count it: a page break does not restart it
    bool After_Break = false;   // a page break's form feed stood before Start, not among the bytes
    bool In_Long_Line = false;  // pieces of the line at Start were dropped
    int Fd = -1;
    bool Regular = false;
    bool At_End = false;
    std::int64_t Size = -1;
    std::int64_t Total = 0;  // bytes read
    Mark_Lines_T Mark_Lines;
    bool Every_Line = true;      // every line reaches the scanner
    int One_By_One = 0;          // the lines still to be handed to the scanner before the next pass
    bool Each_Line_Seen = false;  // every line goes to the line hook
    bool Some_Lines_Seen = false; // the lines of the hook's word go to it, and the line at Start when Seen_Next
    bool Runs_Seen = false;       // the lines passed go to the hook of passed lines, as runs
    bool Seen_Next = false;       // the line at Start is the first of the file or one after a page break
};
Reader_T Reader;

enum class Step_T { Taken, Wait, Done };

std::string_view Trimmed(const char* first, const char* last) {
    // Indentation is mostly spaces by the four: passed four at a time, in one compare each.
    while (last - first >= 4 && std::memcmp(first, "    ", 4) == 0) first += 4;
    while (first < last && *first == ' ') ++first;
    while (last > first && last[-1] == ' ') --last;
    return std::string_view(first, static_cast<std::size_t>(last - first));
}

bool May_Be_Mark(std::string_view text) {
    switch (Reader.Mark_Lines.Kind) {
    case Mark_Lines_T::Kind_T::Every_Line:
        return true;
    case Mark_Lines_T::Kind_T::No_Line:
        return false;
    case Mark_Lines_T::Kind_T::Beginning_With:
        break;
    }
    auto first = Marks::Scanners::First_Non_Blank(text);
    return first && Marks::Scanners::Starts_With(Reader.Mark_Lines.Text, text.substr(*first));
}

// Looks for the last markable line of the run, from its end back, and ends the run.
void Close_Run() {
    // Only a file whose mark lines begin with a tag has runs whose markable lines can matter.
    if (Reader.Mark_Lines.Kind != Mark_Lines_T::Kind_T::Beginning_With) {
        Reader.Run = Reader.Start;
        return;
    }
    // A run holds no page break, so both numbers step back together.
    const char* end = Reader.Start;
    Line_T number = Reader.Line - 1;
    Line_T editor_number = Reader.Editor_Line - 1;
    while (end > Reader.Run) {
        const char* last = end[-1] == Line_Feed ? end - 1 : end;
        const char* feed = Marks::Bytes::Find_Last_Line_Feed(Reader.Run, last);
        const char* first = feed != nullptr ? feed + 1 : Reader.Run;
        if (Marks::Examine_Skipped_Line(Trimmed(first, last), number, editor_number)) break;
        end = first;
        --number;
        --editor_number;
    }
    Reader.Run = Reader.Start;
}

// Hands the bytes [Start, last) of the line at Start to the line hook, if there is one; continued: more bytes
// of the same line follow.
void Hand_On_Line(const char* last, bool continued) {
    if (Marks::Results::Hooks().Line == nullptr) return;
    Marks::Results::Hooks().Line({std::string_view(Reader.Start, static_cast<std::size_t>(last - Reader.Start)),
                                  Reader.Line, Reader.Editor_Line, Reader.After_Break, continued});
    Reader.After_Break = false;
}

// Hands the whole lines [Start, stop) to the line hook, which wants every line: lines that Pass_Lines
// passed, so none is over-long and no page break follows any of them.
void Hand_On_Passed_Lines(const char* stop) {
    std::uint32_t feeds[Marks::Bytes::Feeds_Room];
    const auto hook = Marks::Results::Hooks().Line;
    const char* line = Reader.Start;
    Line_T number = Reader.Line, editor_number = Reader.Editor_Line;
    for (const char* from = Reader.Start; from < stop;) {
        Marks::Bytes::Feeds_T found = Marks::Bytes::Find_Line_Feeds(from, stop, feeds);
        for (std::size_t i = 0; i < found.Count; ++i) {
            const char* feed = from + feeds[i];
            hook({std::string_view(line, static_cast<std::size_t>(feed - line)), number++, editor_number++,
                  Reader.After_Break, false});
            Reader.After_Break = false;
            line = feed + 1;
        }
        from = found.Searched;
    }
}

// Takes the line [Start, last), whose line feed (and page break, when page_break) ends before after, and
// whose successor is numbered next. It reaches the scanner when it may change the output; else it is only
// counted and joins the run.
void Take(const char* last, const char* after, Line_T next, bool page_break) {
    Hand_On_Line(last, false);
    std::string_view text = Trimmed(Reader.Start, last);
    if (Reader.Every_Line || Reader.One_By_One > 0 || Reader.In_Long_Line || page_break ||
        Marks::Below_Marks_Waiting() || May_Be_Mark(text)) {
        Close_Run();
        Marks::Scan_Line(text, Reader.Line, Reader.Editor_Line);
        Reader.Run = after;
    } else {
        Marks::Count_Lines(Reader.Line, Reader.Editor_Line);
    }
    Reader.Line = next;
    ++Reader.Editor_Line;
    Reader.After_Break = page_break;
    Reader.Seen_Next = page_break;
    Reader.Start = after;
    Reader.In_Long_Line = false;
}

// Drops the next Max_Line_Length characters of an over-long line, with the diagnostic.
void Drop_Piece() {
    Close_Run();
    Hand_On_Line(Reader.Start + Max_Line_Length, true);
    // The prefix names the line before the long one, which is the current line still; the message concerns
    // the long line.
    Marks::Put_Diagnostic("Source-file line is too long (over " + std::to_string(Max_Line_Length) + " characters).",
                          Reader.Editor_Line);
    Reader.Start += Max_Line_Length;
    Reader.Run = Reader.Start;
    Reader.In_Long_Line = true;
}

// The line at Start, or a piece of it, when the bytes in hand decide it. In a plain file a line is taken
// once the two bytes after its line feed are in hand: they decide the page break and the end rule.
// Elsewhere, and at the end of the file, a line is taken at once, and only an empty one waits for the byte
// after it. An empty last line is not read. The line feed is looked for no further than the piece it
// decides, so that a line of any length costs one look at each of its bytes.
Step_T Take_Line() {
    constexpr auto piece = static_cast<std::ptrdiff_t>(Max_Line_Length + 1);
    const char* feed = Marks::Bytes::Find_Line_Feed(Reader.Start, Reader.Start + std::min(Reader.End - Reader.Start, piece));
    if (feed - Reader.Start == piece) {
        Drop_Piece();
        return Step_T::Taken;
    }
    if (feed == Reader.End) {
        if (!Reader.At_End) return Step_T::Wait;
        if (Reader.Start < Reader.End) Take(Reader.End, Reader.End, Reader.Line + 1, false);
        return Step_T::Done;
    }
    if (Reader.Regular && !Reader.At_End && Reader.End - feed < 3) return Step_T::Wait;
    bool page_break = Reader.Regular && feed + 1 < Reader.End && feed[1] == Form_Feed;
    const char* after = feed + 1 + page_break;
    if (feed == Reader.Start && after == Reader.End) return Reader.At_End ? Step_T::Done : Step_T::Wait;
    Take(feed, after, page_break ? 1 : Reader.Line + 1, page_break);
    return Step_T::Taken;
}

// Hands the lines from Start to the scanner one by one, as Take_Line and Take would, while One_By_One lasts
// (for ever when every line reaches the scanner) and nobody wants to see each line, as long as each is a
// common line: at most Max_Line_Length long and not the rest of a longer one, no page break after it, and
// its line feed at least three bytes before End, so that neither the end rule nor a wait concerns it. The
// first line that is not such is left to Take_Line. Its own loop, so that the few values it needs stay in
// registers.
void Take_Common_Lines() {
    if (Reader.Each_Line_Seen || Reader.Some_Lines_Seen || Reader.In_Long_Line || Reader.End - Reader.Start < 3) {
        return;
    }
    Close_Run();
    const char* start = Reader.Start;
    const char* const limit = Reader.End - 2;
    Line_T line = Reader.Line;
    Line_T editor_line = Reader.Editor_Line;
    int count = Reader.Every_Line ? -1 : Reader.One_By_One;
    // The line feeds are found a batch at a time, in one search over their bytes; while the count of lines
    // lasts, the search looks about as far as they reach.
    std::uint32_t feeds[Marks::Bytes::Feeds_Room];
    bool more = true;
    for (const char* from = start; more && count != 0 && from < limit;) {
        const char* to = count < 0 ? limit : std::min(limit, from + Common_Reach * count);
        const Marks::Bytes::Feeds_T found = Marks::Bytes::Find_Line_Feeds(from, to, feeds);
        for (std::size_t i = 0; i < found.Count && count != 0; ++i, --count) {
            const char* feed = from + feeds[i];
            if (feed - start > static_cast<std::ptrdiff_t>(Max_Line_Length) ||
                (Reader.Regular && feed[1] == Form_Feed)) {
                more = false;
                break;
            }
            Marks::Scan_Line(Trimmed(start, feed), line, editor_line);
            start = feed + 1;
            ++line;
            ++editor_line;
        }
        from = found.Searched;
    }
    if (start == Reader.Start) return;
    if (!Reader.Every_Line) Reader.One_By_One = count;
    Reader.Start = Reader.Run = start;
    Reader.Line = line;
    Reader.Editor_Line = editor_line;
    Reader.After_Break = false;
    Reader.Seen_Next = false;
}

// Takes every line that the bytes in hand decide; false once the file is done.
bool Take_Lines(const Marks::Bytes::Sieve_T& sieve) {
    for (;;) {
        if (Reader.Every_Line || Reader.One_By_One > 0) Take_Common_Lines();
        // The rest of an over-long line reaches the scanner whatever it holds: passing lines from inside it
        // would only search it again for its line feed, once for every piece.
        if (Reader.One_By_One > 0) {
            --Reader.One_By_One;
        } else if (!Reader.Every_Line && !Reader.In_Long_Line && !Marks::Below_Marks_Waiting() &&
                   !(Reader.Some_Lines_Seen && Reader.Seen_Next) && Reader.End - Reader.Start > 1) {
            Marks::Bytes::Passed_T passed = Marks::Bytes::Pass_Lines(Reader.Start, Reader.End - 1, sieve);
            if (passed.Lines > 0) {
                if (Reader.Each_Line_Seen) Hand_On_Passed_Lines(passed.Stop);
                if (Reader.Runs_Seen) {
                    Marks::Results::Hooks().Passed_Lines(
                        {std::string_view(Reader.Start, static_cast<std::size_t>(passed.Stop - Reader.Start)),
                         Reader.Line, Reader.Editor_Line, static_cast<Line_T>(passed.Lines)});
                }
                Reader.Line += static_cast<Line_T>(passed.Lines);
                Reader.Editor_Line += static_cast<Line_T>(passed.Lines);
                Marks::Count_Lines(Reader.Line - 1, Reader.Editor_Line - 1);
                Reader.Start = passed.Stop;
            }
            // With a line hook the lines are not taken by the loop of common lines, and passing costs less.
            if (passed.Lines < Dense_Pass && !Reader.Each_Line_Seen && !Reader.Some_Lines_Seen) {
                Reader.One_By_One = Dense_Span;
            }
        }
        switch (Take_Line()) {
        case Step_T::Taken:
            continue;
        case Step_T::Wait:
            return true;
        case Step_T::Done:
            return false;
        }
    }
}

// Keeps the bytes not yet taken at the front and reads the next block behind them; false after a read
// error, which it reports.
bool Read_Block() {
    Close_Run();
    auto kept = static_cast<std::size_t>(Reader.End - Reader.Start);
    char* front = Reader.Data + (Read_Alignment - kept % Read_Alignment) % Read_Alignment;
    std::memmove(front, Reader.Start, kept);
    Reader.Start = Reader.Run = front;
    Reader.End = front + kept;
    // Results wait in the output buffer while a plain file is read; before a read that may wait for a writer
    // (a pipe, a terminal) they go out, so nothing produced waits while the program waits.
    if (!Reader.Regular) Marks::Output::Flush();
    std::size_t ask = Seam.Block;
    if (Seam.Fail_After >= 0) ask = std::min<std::size_t>(ask, static_cast<std::size_t>(Seam.Fail_After - Reader.Total));
    ssize_t got = -1;
    if (ask > 0) {
        do {
            got = ::read(Reader.Fd, Reader.End, ask);
        } while (got < 0 && errno == EINTR);
    }
    if (got < 0) {
        Marks::Put_Diagnostic("Cannot read, perhaps not a text file.");
        return false;
    }
    Reader.Total += got;
    // A short read that brings the file to the size it had when it was opened is its end: a further read
    // could only see bytes written after that, and for a small file it would double the reads.
    Reader.At_End = got == 0 || (Reader.Size > 0 && static_cast<std::size_t>(got) < ask && Reader.Total == Reader.Size);
    Reader.End += got;
    return true;
}

}  // namespace

void Process_Lines(int fd, bool regular, std::int64_t size) {
    Reader.End = Reader.Data;
    Reader.Start = Reader.Run = Reader.Data;
    Reader.Line = 1;
    Reader.Editor_Line = 1;
    Reader.After_Break = false;
    Reader.In_Long_Line = false;
    Reader.Fd = fd;
    Reader.Regular = regular;
    Reader.At_End = false;
    Reader.Size = size;
    Reader.Total = 0;
    Reader.Mark_Lines = Marks::Mark_Lines();
    Reader.Every_Line = !Seam.Skip || Reader.Mark_Lines.Kind == Mark_Lines_T::Kind_T::Every_Line;
    const Marks::Results::Hooks_T& hooks = Marks::Results::Hooks();
    std::string_view tag = Reader.Mark_Lines.Kind == Mark_Lines_T::Kind_T::Beginning_With ? Reader.Mark_Lines.Text
                                                                                          : std::string_view{};
    // The hook's word narrows the lines where the mark lines' tag holds it, or where there is no tag; a near
    // form of a tag without the word need not hold it, so there every line goes to the hook.
    const bool word_narrows =
        !hooks.Line_Word.empty() &&
        (tag.empty() || Marks::Scanners::Lower_Case(tag).find(hooks.Line_Word) != std::string::npos);
    Reader.Runs_Seen = hooks.Line != nullptr && hooks.Passed_Lines != nullptr &&
                       (hooks.Line_Word.empty() || word_narrows);
    Reader.Each_Line_Seen = hooks.Line != nullptr && !word_narrows && !Reader.Runs_Seen;
    Reader.Some_Lines_Seen = hooks.Line != nullptr && !Reader.Each_Line_Seen;
    Reader.Seen_Next = true;
    Reader.One_By_One = 0;
    const Marks::Bytes::Sieve_T sieve(tag, regular, Max_Line_Length, word_narrows ? hooks.Line_Word : "");
    while (Take_Lines(sieve) && !Reader.At_End && Read_Block()) {
    }
}

void Set_Seam(const Seam_T& seam) { Seam = seam; }

}  // namespace Scrivel::Lines
