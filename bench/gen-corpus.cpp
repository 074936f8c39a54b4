// SPDX-License-Identifier: Apache-2.0
// gen-corpus: writes the benchmark corpora for scrivel into a folder.
//
//   gen-corpus OUTDIR [--only LIST] [--scale F] [--force] [--list]
//
// LIST is a comma-separated choice of: small, big, dense, many, diag-dense,
// names, real-c, real-ada (default: all of them).  F scales the generated
// sizes (big, dense, small, the number of files of many and the number of
// lines of diag-dense and names); 1 gives the full sizes.
//
// Everything except the real corpora is made from a fixed-seed generator of
// our own, so the same command gives the same bytes on every machine.  The
// real corpora are concatenations of files found on this machine, in sorted
// path order.
//
// For each generated corpus NAME it also writes NAME.expected, the result
// lines that scrivel must print when it is run with -c in OUTDIR on the
// corpus files named as in NAME.files, NAME.expected-err for diag-dense, the
// diagnostics it must print, and NAME.info, a few key=value lines (bytes,
// lines, marks, results, diagnostics, files, format).  A corpus whose .info file
// matches the generator version and scale is left alone unless --force is
// given.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Stored in NAME.info and compared by up_to_date. It has to change whenever the same scale would
// give other bytes, for example after an edit to a word table, a percentage or the order of the
// random draws; otherwise folders written earlier still count as up to date.
constexpr const char* generator_version = "7";

// ---------------------------------------------------------------------------
// Pseudo-random numbers: splitmix64, written out here so that the sequence
// does not depend on the standard library in use.

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    // The state moves on by a fixed odd step and the three mixing lines scramble a copy of it, so
    // the state itself never sees the mixing. The arithmetic relies on unsigned 64-bit
    // wrap-around. Each call is one step of the sequence, so one added or removed call shifts
    // every later choice in the corpus.
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A number in [0, n); n > 0.  The small modulo bias does not matter here.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>((next() >> 32) % n); }

    // True with a chance of pct in 100.
    bool chance(std::uint32_t pct) { return below(100) < pct; }

    // A number in [lo, hi].
    int range(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::uint32_t>(hi - lo + 1))); }

    // N is deduced from the array, so a table can grow without a count to keep in step. Growing
    // one still changes what the same draw selects, and with it the generated bytes.
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N])
    {
        return items[below(N)];
    }

private:
    std::uint64_t state_;
};

void append_number(std::string& s, std::uint64_t n)
{
    // The largest 64-bit value has 20 digits, so 24 bytes suffice and the error code of to_chars
    // is not needed. to_chars writes no terminating null, which is why the end comes from r.ptr.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    s.append(buf, r.ptr);
}

// ---------------------------------------------------------------------------
// Marks and the expected results.
//
// The generator knows every mark it writes, so it can work out the result
// lines the way scrivel places marks: "here" (or no position) on the mark's
// own line, "above" on the last markable line before it, "below" on the next
// markable line after it.  A line is markable when it has a character other
// than blanks and does not start with "/*" after the leading blanks.

enum class Pos { Any, Here, Above, Below };

// One mark, used twice: render_mark turns it into text and Expect turns it into result lines. The
// char pointers are not owned; they point to string literals, so a copy of a Mark may outlive the
// original.
struct Mark {
    const char* part = nullptr;     // keyword written, or nullptr
    // Must agree with part: the same word when part is set, "any" when it is null. Nothing derives
    // one from the other, so whoever fills in a Mark sets both.
    const char* part_word = "any";  // word in the result line
    Pos pos = Pos::Any;
    const char* rel = nullptr;      // relation keyword written, or nullptr
    bool filler = false;            // write the filler word "line"
    std::vector<std::string> names;
    // Only render_mark looks at this. Expect gives the same results for a mark with and without
    // the closing characters.
    bool terminated = true;         // write " */" at the end
};

const char* position_keyword(Pos p)
{
    switch (p) {
    case Pos::Here: return "here";
    case Pos::Above: return "above";
    case Pos::Below: return "below";
    default: return nullptr;
    }
}

// The relation wins over the position in the last column only. A mark with Pos::Below and
// "containing" is reported as "contain", yet Expect still picks its line by Below. The relation
// "this" has no word of its own and falls through to the position.
const char* where_word(const Mark& m)
{
    if (m.rel != nullptr && std::strcmp(m.rel, "containing") == 0) return "contain";
    if (m.rel != nullptr && std::strcmp(m.rel, "spanning") == 0) return "span";
    switch (m.pos) {
    case Pos::Here: return "here";
    case Pos::Above: return "above";
    case Pos::Below: return "below";
    default: return "any";
    }
}

// Text of a mark comment, without indentation.
void render_mark(std::string& s, const Mark& m, Rng& rng)
{
    s += "/**Mark";
    // The keywords come in a varying order; the parser takes them in any.
    const char* words[4];
    // At most four words can be collected: part, position, relation and filler. A further kind of
    // keyword needs a larger array.
    int n = 0;
    if (m.part != nullptr) words[n++] = m.part;
    if (const char* p = position_keyword(m.pos)) words[n++] = p;
    if (m.rel != nullptr) words[n++] = m.rel;
    if (m.filler) words[n++] = "line";
    // Only the first and last words change places, so "loop below line" can become "line below
    // loop". With fewer than two words the test stops before chance(), and no random number is
    // used up.
    if (n > 1 && rng.chance(30)) std::swap(words[0], words[n - 1]);
    for (int i = 0; i < n; ++i) {
        s += ' ';
        s += words[i];
    }
    for (const auto& name : m.names) {
        s += ' ';
        s += name;
    }
    if (m.terminated) s += " */";
}

bool is_markable(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return false;
    return !(line.size() - i >= 2 && line[i] == '/' && line[i + 1] == '*');
}

// Follows the corpus as it is written and prints the result lines to out, which the caller opens
// and closes. For each file the order is start, one line call per text line, then end. Line
// numbers and waiting marks begin afresh with a file, while the totals for results, marks and
// diagnostics run on, so that one object can serve a corpus of many files.
class Expect {
public:
    explicit Expect(std::FILE* out) : out_(out) {}

    void start(std::string file)
    {
        file_ = std::move(file);
        line_ = 0;
        last_markable_ = 0;
        waiting_.clear();
    }

    void line(std::string_view text, const Mark* mark)
    {
        ++line_;
        if (mark != nullptr) {
            ++marks_;
            for (const auto& name : mark->names) {
                switch (mark->pos) {
                case Pos::Any:
                case Pos::Here: put(name, *mark, line_); break;
                case Pos::Above:
                    // Zero means that no markable line has been seen in this file. The result then
                    // falls back to the mark's own line, and one diagnostic is counted for each
                    // name.
                    if (last_markable_ == 0) ++diagnostics_;
                    put(name, *mark, last_markable_ > 0 ? last_markable_ : line_);
                    break;
                // The caller's Mark may be a local that is gone before the next markable line, so
                // Waiting takes a copy.
                case Pos::Below: waiting_.push_back({name, mark}); break;
                }
            }
            // Names wait only until the next markable line, so the list should stay short. A long
            // one means that the generator has stopped writing such lines, and the run ends here
            // instead of letting the list grow.
            if (waiting_.size() > 100) {
                std::fprintf(stderr, "gen-corpus: internal error: too many waiting marks\n");
                std::exit(2);
            }
        }
        // This comes after the mark has been handled, so an "above" mark sees the line before it
        // and not its own.
        if (is_markable(text)) {
            for (const auto& w : waiting_) put(w.name, w.keys, line_);
            waiting_.clear();
            last_markable_ = line_;
        }
    }

    // Settles the "below" marks that found no markable line before the end of the file. They get
    // the line after the last one, 41 for a file of 40 lines. However many names wait, this counts
    // as one diagnostic, unlike the "above" case, which counts per name. A second call finds
    // nothing left to do.
    void end()
    {
        if (!waiting_.empty()) ++diagnostics_;
        for (const auto& w : waiting_) put(w.name, w.keys, line_ + 1);
        waiting_.clear();
    }

    std::uint64_t results() const { return results_; }
    std::uint64_t marks() const { return marks_; }
    std::uint64_t diagnostics() const { return diagnostics_; }

private:
    struct Waiting {
        std::string name;
        Mark keys;
        // The names in the copied keys are dropped because each waiting entry stands for a single
        // name, kept apart in name.
        Waiting(std::string n, const Mark* m) : name(std::move(n)), keys(*m) { keys.names.clear(); }
    };

    void put(const std::string& name, const Mark& m, std::uint64_t target)
    {
        buf_.clear();
        buf_ += name;
        buf_ += ',';
        buf_ += file_;
        buf_ += ',';
        append_number(buf_, target);
        buf_ += ',';
        buf_ += m.part_word;
        buf_ += ',';
        buf_ += where_word(m);
        buf_ += '\n';
        std::fwrite(buf_.data(), 1, buf_.size(), out_);
        ++results_;
    }

    std::FILE* out_;
    std::string file_;
    std::string buf_;
    std::uint64_t line_ = 0;
    std::uint64_t last_markable_ = 0;
    std::uint64_t results_ = 0;
    std::uint64_t marks_ = 0;
    std::uint64_t diagnostics_ = 0;
    std::vector<Waiting> waiting_;
};

// ---------------------------------------------------------------------------
// Output of one corpus file, line by line, through a large buffer.

class Sink {
public:
    // Opening the file also starts it in expect, under the name that the result lines will show.
    // That name is relative to the output folder, unlike path. The Expect object is held by
    // reference and must outlive the sink.
    Sink(const fs::path& path, Expect& expect, std::string name) : expect_(expect)
    {
        f_ = std::fopen(path.c_str(), "wb");
        if (f_ == nullptr) {
            std::perror(path.c_str());
            std::exit(1);
        }
        // setvbuf has to come before the first write to the stream.
        std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
        expect_.start(std::move(name));
    }

    ~Sink() { close(); }

    // Ends the file in expect as well, which may still print results, so the file of expected
    // results has to be open at this point. The null pointer marks a closed sink, which lets the
    // destructor follow an explicit close without harm. The byte and line counts stay readable
    // afterwards.
    void close()
    {
        if (f_ == nullptr) return;
        expect_.end();
        // Data still in the buffer is written by fclose, so a write error may show up only here.
        if (std::fclose(f_) != 0) {
            std::perror("gen-corpus: write");
            std::exit(1);
        }
        f_ = nullptr;
    }

    // The text comes without its line feed, which is added here and counted as one byte. Passing
    // the same text on to expect keeps the expected results in step with the file.
    void line(std::string_view text, const Mark* mark = nullptr)
    {
        std::fwrite(text.data(), 1, text.size(), f_);
        std::fputc('\n', f_);
        bytes_ += text.size() + 1;
        ++lines_;
        expect_.line(text, mark);
    }

    std::uint64_t bytes() const { return bytes_; }
    std::uint64_t lines() const { return lines_; }

private:
    std::FILE* f_ = nullptr;
    Expect& expect_;
    std::uint64_t bytes_ = 0;
    std::uint64_t lines_ = 0;
};

// ---------------------------------------------------------------------------
// Plausible C code.

const char* const nouns[] = {
    "count", "buffer", "length", "node", "ptr", "index", "value", "size", "flags", "state",
    "next", "prev", "head", "tail", "key", "data", "result", "error", "tmp", "offset",
    "position", "mask", "bits", "context", "entry", "list", "item", "name", "mode", "limit",
    "request", "channel", "header", "element", "counter", "table", "socket", "page",
};
const char* const verbs[] = {
    "init", "read", "write", "find", "put", "get", "free", "scan", "parse", "check",
    "update", "reset", "copy", "push", "pop", "open", "close", "flush", "emit", "load",
    "lookup", "insert", "remove", "validate", "release", "allocate", "prepare", "handle",
};
// Entries that end in '*' are joined directly to the name that follows, the others get a space:
// "char *read_node" but "int read_node". The code that uses them looks at the last character to
// decide.
const char* const types[] = {
    "int", "unsigned", "size_t", "char *", "long", "struct node *", "const char *",
    "uint32_t", "bool", "double", "struct ctx *", "void *",
};
const char* const fields[] = {
    "next", "len", "data", "flags", "size", "count", "head", "name", "kind", "owner",
};
const char* const ops[] = {" + ", " - ", " * ", " & ", " | ", " << ", " >> ", " ^ "};
const char* const cmps[] = {" < ", " > ", " <= ", " >= ", " == ", " != "};
const char* const comment_words[] = {
    "the", "buffer", "is", "full", "when", "we", "get", "here", "so", "flush", "it",
    "first", "and", "then", "retry", "check", "for", "overflow", "keep", "order",
    "of", "entries", "note", "that", "this", "may", "block", "fast", "path",
    "no", "lock", "needed",
};
const char* const headers[] = {
    "stdio.h", "stdlib.h", "string.h", "stdint.h", "stdbool.h", "errno.h", "unistd.h",
    "fcntl.h", "assert.h", "limits.h",
};

// Produces C-like text from random draws and slips marks in between the lines. Code lines go out
// through emit or emit_raw, and both ask maybe_mark afterwards whether a mark is due, so the
// methods that build statements need not know about marks. They must keep depth_ right, since it
// sets the indentation of code and marks alike. The sink and the generator are borrowed and must
// outlive the writer.
class CodeWriter {
public:
    // mark_every: a mark line is put in after every mark_every lines (0: none).
    CodeWriter(Sink& sink, Rng& rng, std::uint64_t mark_every, std::string mark_prefix)
        : sink_(sink), rng_(rng), mark_every_(mark_every), prefix_(std::move(mark_prefix))
    {
    }

    // Writes whole functions until the file holds at least target bytes.
    void write_until(std::uint64_t target)
    {
        // The header is written even when the target is tiny. The target is a lower bound, because
        // a function begun before it is reached still gets its return line and closing brace.
        file_header();
        while (sink_.bytes() < target) function(target);
    }

    // Writes a file with exactly one mark, on one of the lines 15 to 45
    // (the header, with its code lines, comes before it).
    void write_one_mark_file(std::uint64_t target)
    {
        mark_every_ = 0;
        mark_at_ = static_cast<std::uint64_t>(rng_.range(15, 45));
        file_header();
        while (sink_.bytes() < target || mark_at_ != 0) function(target);
    }

    std::uint64_t marks() const { return marks_; }

private:
    // --- line output with the indentation of the current depth -------------

    void emit(std::string_view text)
    {
        line_.clear();
        indent(depth_);
        line_ += text;
        sink_.line(line_);
        // Counts lines since the last mark. The mark line is sent straight to the sink, so it is
        // not counted and cannot ask for another mark.
        ++since_mark_;
        maybe_mark();
    }

    // Writes text without indentation. Blank lines inside a function use it so that they stay
    // empty instead of holding trailing blanks.
    void emit_raw(std::string_view text)
    {
        sink_.line(text);
        ++since_mark_;
        maybe_mark();
    }

    void indent(int depth)
    {
        if (tabs_) line_.append(static_cast<std::size_t>(depth), '\t');
        else line_.append(static_cast<std::size_t>(depth) * 4, ' ');
    }

    void maybe_mark()
    {
        // The line counter goes on while the flag is set, so a mark that falls due in the middle
        // of a block comment is held back and follows once the comment is closed.
        if (in_comment_) return;
        // The mark line itself is the last of each group: with mark_every_ 1000, a mark follows
        // 999 other lines. Testing for zero first also keeps the subtraction from wrapping round.
        bool due = mark_every_ != 0 && since_mark_ >= mark_every_ - 1;
        if (mark_at_ != 0 && sink_.lines() + 1 >= mark_at_) {
            due = true;
            mark_at_ = 0;
        }
        if (!due) return;
        since_mark_ = 0;

        Mark m;
        switch (rng_.below(4)) {
        case 0: m.part = "loop"; m.part_word = "loop"; break;
        case 1: m.part = "call"; m.part_word = "call"; break;
        case 2: m.part = "subprogram"; m.part_word = "subprogram"; break;
        default: break;
        }
        // "above" needs a markable line before it: the first marks of a file
        // come after the header, which always holds code lines.
        static const Pos positions[] = {Pos::Here, Pos::Above, Pos::Below, Pos::Below, Pos::Any};
        // Below is listed twice and so comes up in two of five marks, which exercises the waiting
        // list more than the other positions.
        m.pos = rng_.pick(positions);
        std::uint32_t r = rng_.below(20);
        if (r == 0) m.rel = "containing";
        else if (r == 1) m.rel = "spanning";
        else if (r == 2) m.rel = "this";
        m.filler = rng_.chance(5);
        std::string name = prefix_;
        // The number is raised before use, so the names run m1, m2 and so on for the prefix "m".
        append_number(name, ++marks_);
        m.names.push_back(std::move(name));
        m.terminated = !rng_.chance(3);

        line_.clear();
        indent(depth_ > 0 ? depth_ : 0);
        render_mark(line_, m, rng_);
        // line_ can be used again here because emit has already handed its text to the sink. The
        // local m is passed by address; expect copies what it needs beyond this call.
        sink_.line(line_, &m);
    }

    // --- pieces of expressions ---------------------------------------------

    void ident(std::string& s)
    {
        // Gives one noun in 45 of 100 cases, three in about 8 (15 in 100 of the remaining 55) and
        // two in the others.
        s += rng_.pick(nouns);
        if (rng_.chance(55)) {
            s += '_';
            s += rng_.pick(nouns);
            if (rng_.chance(15)) {
                s += '_';
                s += rng_.pick(nouns);
            }
        }
    }

    void operand(std::string& s)
    {
        // Values 3, 4 and 5 have no case of their own, so a plain identifier comes up three times
        // in seven. The call form takes an identifier as its argument, not another operand, which
        // keeps calls from nesting without end.
        switch (rng_.below(7)) {
        case 6:
            s += rng_.pick(verbs);
            s += '_';
            s += rng_.pick(nouns);
            s += '(';
            ident(s);
            s += ')';
            break;
        // Two draws: the first picks the upper bound, so four numbers in five are below 16 and the
        // others below 4096.
        case 0: append_number(s, rng_.below(rng_.chance(80) ? 16 : 4096)); break;
        case 1:
            ident(s);
            s += "->";
            s += rng_.pick(fields);
            break;
        case 2:
            ident(s);
            s += '[';
            s += rng_.chance(50) ? "i" : "j";
            s += ']';
            break;
        default: ident(s); break;
        }
    }

    // Appends one to three operands: 40 in 100 expressions have one, 42 have two and 18 have
    // three. Like the other helpers here it adds to s without clearing it, so callers build a line
    // piece by piece.
    void expr(std::string& s)
    {
        operand(s);
        if (rng_.chance(60)) {
            s += rng_.pick(ops);
            operand(s);
            if (rng_.chance(30)) {
                s += rng_.pick(ops);
                operand(s);
            }
        }
    }

    void call(std::string& s)
    {
        s += rng_.pick(verbs);
        s += '_';
        s += rng_.pick(nouns);
        s += '(';
        int args = rng_.range(0, 4);
        for (int a = 0; a < args; ++a) {
            if (a > 0) s += ", ";
            operand(s);
        }
        s += ')';
    }

    void comment_text(std::string& s, int words)
    {
        for (int w = 0; w < words; ++w) {
            if (w > 0) s += ' ';
            s += rng_.pick(comment_words);
        }
    }

    // --- lines and blocks ----------------------------------------------------

    void file_header()
    {
        emit_raw("/*");
        in_comment_ = true;
        int n = rng_.range(3, 8);
        for (int i = 0; i < n; ++i) {
            std::string s = " * ";
            comment_text(s, rng_.range(4, 9));
            emit_raw(s);
        }
        // Cleared before the closing line goes out, so that a mark held back during the comment
        // can follow that line directly.
        in_comment_ = false;
        emit_raw(" */");
        emit_raw("");
        n = rng_.range(3, 7);
        for (int i = 0; i < n; ++i) {
            std::string s = "#include <";
            s += rng_.pick(headers);
            s += '>';
            emit_raw(s);
        }
        emit_raw("");
        n = rng_.range(2, 5);
        for (int i = 0; i < n; ++i) {
            std::string s = "#define ";
            // Subtracting 32 turns an ASCII lower-case letter into its capital, 'c' (99) into 'C'
            // (67). This limits the nouns table to the letters a to z; an underscore or a digit
            // would come out as some other character.
            for (const char* c = rng_.pick(nouns); *c != '\0'; ++c) s += static_cast<char>(*c - 32);
            s += '_';
            append_number(s, rng_.below(100));
            s += ' ';
            append_number(s, rng_.below(1024));
            emit_raw(s);
        }
        emit_raw("");
    }

    // The target is passed in so that the last function can stop early. Each function draws its
    // own choice of tabs or spaces, and about one in ten uses tabs.
    void function(std::uint64_t target)
    {
        tabs_ = rng_.chance(10);
        depth_ = 0;
        // A comment before the function, in one of three styles.
        switch (rng_.below(4)) {
        case 0: {
            std::string s = "/* ";
            comment_text(s, rng_.range(3, 7));
            s += " */";
            emit(s);
            break;
        }
        case 1: {
            emit("/*");
            in_comment_ = true;
            int n = rng_.range(1, 4);
            for (int i = 0; i < n; ++i) {
                std::string s = " * ";
                comment_text(s, rng_.range(3, 8));
                emit(s);
            }
            in_comment_ = false;
            emit(" */");
            break;
        }
        case 2: {
            std::string s = "// ";
            comment_text(s, rng_.range(3, 7));
            emit(s);
            break;
        }
        default: break;
        }
        std::string s = rng_.chance(60) ? "static " : "";
        s += rng_.pick(types);
        if (s.back() != '*') s += ' ';
        s += rng_.pick(verbs);
        s += '_';
        s += rng_.pick(nouns);
        s += '(';
        int params = rng_.range(0, 3);
        for (int p = 0; p < params; ++p) {
            if (p > 0) s += ", ";
            s += rng_.pick(types);
            if (s.back() != '*') s += ' ';
            s += rng_.pick(nouns);
        }
        if (params == 0) s += "void";
        s += ')';
        emit(s);
        emit("{");
        depth_ = 1;
        int decls = rng_.range(0, 3);
        for (int d = 0; d < decls; ++d) {
            std::string t = rng_.pick(types);
            if (t.back() != '*') t += ' ';
            ident(t);
            if (rng_.chance(50)) {
                t += " = ";
                expr(t);
            }
            t += ';';
            emit(t);
        }
        // Separates the declarations from the statements, and only when there are any. Being
        // blank, the line is not markable, so a "below" mark written before it settles on a later
        // line.
        if (decls > 0) emit_raw("");
        int stmts = rng_.range(3, 12);
        // Once the target is reached no new statement starts at this level, but one already begun
        // is completed with its nested blocks. The lines below always close the function.
        for (int i = 0; i < stmts && sink_.bytes() < target; ++i) statement(1);
        s = "return ";
        expr(s);
        s += ';';
        emit(s);
        depth_ = 0;
        emit("}");
        emit("");
    }

    void block_body(int level)
    {
        // Blocks get shorter from level 3 on, to hold down the growth of nested code. The loop
        // leaves depth_ at level + 1, so callers set it back before they write the closing brace.
        int n = rng_.range(2, level >= 3 ? 4 : 6);
        for (int i = 0; i < n; ++i) statement(level + 1);
    }

    // Draws a number below 100 and lets its range choose the kind of statement. Nested bodies come
    // back here with a higher level, and nothing nests from level 4 on, which bounds the
    // indentation. On return depth_ equals level again; function relies on this for its return
    // line.
    void statement(int level)
    {
        depth_ = level;
        std::string s;
        std::uint32_t k = rng_.below(100);
        bool may_nest = level < 4;
        // At the deepest level the range of the nesting statements, 55 to 88, is turned into
        // assignments. That makes 64 in 100 statements assignments there, instead of 30.
        if (!may_nest && k >= 55 && k < 89) k = 0;
        if (k < 30) {  // assignment
            ident(s);
            if (rng_.chance(45)) {
                s += "->";
                s += rng_.pick(fields);
            }
            s += rng_.chance(80) ? " = " : " += ";
            expr(s);
            s += ';';
            if (rng_.chance(15)) {
                s += " /* ";
                comment_text(s, rng_.range(1, 3));
                s += " */";
            }
            emit(s);
        } else if (k < 45) {  // call
            if (rng_.chance(30)) {
                s += "err = ";
            }
            call(s);
            s += ';';
            emit(s);
        } else if (k < 53) {  // comment line
            if (rng_.chance(60)) {
                s = "// ";
                comment_text(s, rng_.range(3, 9));
            } else {
                s = "/* ";
                comment_text(s, rng_.range(3, 9));
                s += " */";
            }
            emit(s);
        } else if (k < 55) {  // blank line
            emit_raw("");
        } else if (k < 73 && may_nest) {  // if
            s = "if (";
            expr(s);
            s += rng_.pick(cmps);
            operand(s);
            if (rng_.chance(30)) {
                s += rng_.chance(50) ? " && " : " || ";
                operand(s);
                s += rng_.pick(cmps);
                operand(s);
            }
            s += ')';
            if (rng_.chance(35)) {
                emit(s);
                // The body without braces is a single statement one level deeper, which may itself
                // open a block. This path returns early, so it has to restore depth_ itself.
                statement(level + 1);
                depth_ = level;
                return;
            }
            s += " {";
            emit(s);
            block_body(level);
            depth_ = level;
            if (rng_.chance(25)) {
                emit("} else {");
                block_body(level);
                depth_ = level;
            }
            emit("}");
        } else if (k < 82 && may_nest) {  // for
            const char* v = rng_.chance(60) ? "i" : "j";
            s = "for (";
            s += v;
            s += " = 0; ";
            s += v;
            s += " < ";
            ident(s);
            s += "; ";
            s += v;
            s += "++) {";
            emit(s);
            block_body(level);
            depth_ = level;
            emit("}");
        } else if (k < 87 && may_nest) {  // while
            s = "while (";
            ident(s);
            s += " != NULL) {";
            emit(s);
            block_body(level);
            depth_ = level;
            emit("}");
        } else if (k < 88 && may_nest && rng_.chance(50)) {  // switch
            // Only 87 reaches this branch, and the extra coin halves it, so a switch is about one
            // statement in 200 where nesting is allowed. The other half, and 88, end up in the
            // last branch.
            s = "switch (";
            ident(s);
            s += ") {";
            emit(s);
            int cases = rng_.range(1, 3);
            for (int c = 0; c < cases; ++c) {
                std::string cs = "case ";
                append_number(cs, static_cast<std::uint64_t>(c));
                cs += ':';
                emit(cs);
                statement(level + 1);
                depth_ = level + 1;
                emit("break;");
                // The next label belongs on the level of the switch, not on that of the body just
                // written.
                depth_ = level;
            }
            emit("default:");
            depth_ = level + 1;
            emit("break;");
            depth_ = level;
            emit("}");
        } else if (k >= 89 && k < 92) {  // preprocessor
            // Directives start in column one. The statement between them sets depth_ to its own
            // level, so it is set to zero again before "#endif" and restored at the end of the
            // method. The inner call keeps the same level, because a directive opens no block.
            depth_ = 0;
            std::string p = "#ifdef HAVE_";
            for (const char* c = rng_.pick(nouns); *c != '\0'; ++c) p += static_cast<char>(*c - 32);
            emit(p);
            statement(level);
            depth_ = 0;
            emit("#endif");
        } else {  // increment, goto-less exits
            switch (rng_.below(4)) {
            case 0: ident(s); s += "++;"; break;
            case 1: s = "continue;"; break;
            case 2: s = "if (err) goto out;"; break;
            default:
                s = "return ";
                expr(s);
                s += ';';
                break;
            }
            emit(s);
        }
        depth_ = level;
    }

    Sink& sink_;
    Rng& rng_;
    std::uint64_t mark_every_;
    std::string prefix_;
    // Scratch buffer shared by emit and maybe_mark. Text passed to emit must not point into it,
    // since emit clears it first.
    std::string line_;
    int depth_ = 0;
    bool tabs_ = false;
    bool in_comment_ = false;
    // The line for a single mark, or 0 when none is pending.
    std::uint64_t mark_at_ = 0;
    std::uint64_t since_mark_ = 0;
    std::uint64_t marks_ = 0;
};

// ---------------------------------------------------------------------------
// Corpora.

struct Info {
    std::map<std::string, std::string> values;
    void set(const std::string& k, std::uint64_t v) { values[k] = std::to_string(v); }
    void set(const std::string& k, const std::string& v) { values[k] = v; }
};

struct Options {
    fs::path out;
    double scale = 1.0;
    bool force = false;
};

// Writer and reader of .info both use this, so scales are compared as text: 1.0 becomes "1" and
// 0.5 stays "0.5".
std::string scale_text(double scale)
{
    std::ostringstream s;
    s << scale;
    return s.str();
}

fs::path info_path(const Options& o, const std::string& name) { return o.out / (name + ".info"); }

// True when the .info file fits this version and scale and the files listed in NAME.files add up
// to the recorded bytes. Only sizes are compared, not contents, and for the real corpora a change
// in the source folders goes unnoticed until --force is given.
bool up_to_date(const Options& o, const std::string& name)
{
    if (o.force) return false;
    std::ifstream in(info_path(o, name));
    if (!in) return false;
    std::map<std::string, std::string> v;
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // A key that is not in the file reads as an empty string here, which does not match, so an
    // incomplete .info leads to a new run.
    if (v["version"] != generator_version || v["scale"] != scale_text(o.scale)) return false;
    // The listed files must still be there with their sizes.
    std::ifstream files(o.out / (name + ".files"));
    if (!files) return false;
    std::uint64_t total = 0;
    while (std::getline(files, line)) {
        std::error_code ec;
        auto sz = fs::file_size(o.out / line, ec);
        if (ec) return false;
        total += sz;
    }
    return std::to_string(total) == v["bytes"];
}

// Call this last, when the corpus is finished: up_to_date starts from the .info file, so a first
// run broken off earlier leaves none behind and is done again. The info is taken by value because
// version and scale are added to it here. The file names are relative to the output folder.
void write_info(const Options& o, const std::string& name, Info info, const std::vector<std::string>& files)
{
    info.set("version", generator_version);
    info.set("scale", scale_text(o.scale));
    {
        std::ofstream f(o.out / (name + ".files"));
        for (const auto& p : files) f << p << '\n';
    }
    std::ofstream f(info_path(o, name));
    for (const auto& [k, v] : info.values) f << k << '=' << v << '\n';
}

// NAME.expected holds the expected standard output; NAME.expected-err, where
// written, the expected standard error.
std::FILE* open_expected(const Options& o, const std::string& name, const char* suffix = ".expected")
{
    auto p = o.out / (name + suffix);
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr) {
        std::perror(p.c_str());
        std::exit(1);
    }
    std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    return f;
}

// The .info values of a generated corpus read with -c.
Info generated_info(std::uint64_t bytes, std::uint64_t lines, const Expect& expect, std::uint64_t files)
{
    // The sink must be closed before this is called, because ending a file can still add results
    // and a diagnostic.
    Info info;
    info.set("bytes", bytes);
    info.set("lines", lines);
    info.set("marks", expect.marks());
    info.set("results", expect.results());
    info.set("diagnostics", expect.diagnostics());
    info.set("files", files);
    info.set("format", "-c");
    return info;
}

std::uint64_t scaled(double base, double scale)
{
    double v = base * scale;
    // Fractions are cut off, but the result is at least 1, so a very small scale still gives a
    // corpus: 20000 files at 0.00001 would be 0.2 and become 1.
    return v < 1 ? 1 : static_cast<std::uint64_t>(v);
}

// big and small: one file of plausible C with a mark line every 1000 lines.
void gen_code_file(const Options& o, const std::string& name, std::uint64_t target, std::uint64_t seed)
{
    std::FILE* ef = open_expected(o, name);
    Expect expect(ef);
    std::string file = name + ".c";
    Rng rng(seed);
    std::uint64_t lines, bytes;
    {
        Sink sink(o.out / file, expect, file);
        // The size is a target in bytes, the mark distance is in lines. Marks are named m1, m2 and
        // so on through the file.
        CodeWriter w(sink, rng, 1000, "m");
        w.write_until(target);
        sink.close();
        lines = sink.lines();
        bytes = sink.bytes();
    }
    // Closed only after the sink, whose close may still print results for marks that wait at the
    // end of the file.
    std::fclose(ef);
    Info info = generated_info(bytes, lines, expect, 1);
    write_info(o, name, info, {file});
}

// tiny: about 1 KB of the same code with one mark, for the memory check.
void gen_tiny(const Options& o)
{
    const std::string name = "tiny";
    std::FILE* ef = open_expected(o, name);
    Expect expect(ef);
    Rng rng(2);
    std::uint64_t lines, bytes;
    {
        Sink sink(o.out / "tiny.c", expect, "tiny.c");
        CodeWriter w(sink, rng, 0, "t");
        // The mark can keep the writer going past 900 bytes: it stops only when both the size is
        // reached and the mark is written.
        w.write_one_mark_file(900);
        sink.close();
        lines = sink.lines();
        bytes = sink.bytes();
    }
    std::fclose(ef);
    Info info = generated_info(bytes, lines, expect, 1);
    write_info(o, name, info, {"tiny.c"});
}

// dense: every other line a mark with two names, the lines between them code.
void gen_dense(const Options& o, std::uint64_t target)
{
    const std::string name = "dense";
    const std::string file = "dense.c";
    std::FILE* ef = open_expected(o, name);
    Expect expect(ef);
    Rng rng(0xD3E5E);
    std::uint64_t lines, bytes;
    {
        Sink sink(o.out / file, expect, file);
        std::string s;
        std::uint64_t n = 0;
        static const Pos positions[] = {Pos::Here, Pos::Above, Pos::Below, Pos::Any};
        static const char* const parts[] = {"loop", "call", "subprogram", nullptr};
        // A first code line, so that "above" always has a line to go to.
        sink.line("int dense_start;");
        while (sink.bytes() < target) {
            ++n;
            Mark m;
            m.part = rng.pick(parts);
            m.part_word = m.part != nullptr ? m.part : "any";
            m.pos = rng.pick(positions);
            std::uint32_t r = rng.below(16);
            if (r == 0) m.rel = "containing";
            else if (r == 1) m.rel = "spanning";
            std::string a = "a", b = "b";
            append_number(a, n);
            append_number(b, n);
            m.names.push_back(std::move(a));
            m.names.push_back(std::move(b));
            // One draw per statement: the order in which arguments are
            // evaluated is not fixed by the language.
            std::size_t width = rng.chance(20) ? 1 : 4;
            char pad = rng.chance(20) ? '\t' : ' ';
            s.assign(width, pad);
            render_mark(s, m, rng);
            sink.line(s, &m);

            s.assign(4, ' ');
            s += rng.pick(nouns);
            s += '_';
            append_number(s, n);
            s += " = ";
            s += rng.pick(verbs);
            s += '_';
            s += rng.pick(nouns);
            s += '(';
            s += rng.pick(nouns);
            s += "->";
            s += rng.pick(fields);
            s += ", ";
            append_number(s, rng.below(1000));
            if (rng.chance(40)) {
                s += ", ";
                s += rng.pick(nouns);
            }
            s += ')';
            s += rng.pick(ops);
            append_number(s, rng.below(10));
            s += ';';
            sink.line(s);
        }
        sink.close();
        lines = sink.lines();
        bytes = sink.bytes();
    }
    std::fclose(ef);
    Info info = generated_info(bytes, lines, expect, 1);
    write_info(o, name, info, {file});
}

// many: lots of small C files with one mark each, in the folder many/.
void gen_many(const Options& o, std::uint64_t count)
{
    const std::string name = "many";
    fs::path dir = o.out / "many";
    std::error_code ec;
    // Clears out files of an earlier run, which may have had a higher count. An error is ignored
    // here, but create_directories throws if the folder cannot be made.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    std::FILE* ef = open_expected(o, name);
    Expect expect(ef);
    // One generator runs through the whole set, so file i depends on the files before it but not
    // on the count: a smaller scale gives the first files of a larger one.
    Rng rng(0x3A17);
    std::vector<std::string> files;
    std::uint64_t lines = 0, bytes = 0;
    for (std::uint64_t i = 1; i <= count; ++i) {
        char fname[32];
        std::snprintf(fname, sizeof fname, "many/f%05llu.c", static_cast<unsigned long long>(i));
        Sink sink(o.out / fname, expect, fname);
        // The file number in the prefix keeps names apart between files, as each writer counts
        // from 1: the mark of file 12 is f12_1.
        CodeWriter w(sink, rng, 0, "f" + std::to_string(i) + "_");
        w.write_one_mark_file(1900);
        sink.close();
        lines += sink.lines();
        bytes += sink.bytes();
        files.emplace_back(fname);
    }
    std::fclose(ef);
    Info info = generated_info(bytes, lines, expect, count);
    write_info(o, name, info, files);
}

// diag-dense and names: every line one mark that writes eleven output lines.
// A diag-dense line repeats its position keyword eleven times, so the last ten
// are override diagnostics, and names one name; a names line names eleven.
// Both corpora so write the same number of lines, to standard error or to
// standard output.
void gen_output_corpus(const Options& o, const std::string& name, std::uint64_t count)
{
    const bool diag = name == "diag-dense";
    const std::string file = name + ".c";
    std::FILE* ef = open_expected(o, name);
    std::FILE* df = diag ? open_expected(o, name, ".expected-err") : nullptr;
    Expect expect(ef);
    Mark m;
    // The text is built by hand because a Mark holds a single position and render_mark could not
    // repeat the keyword. It must keep saying the same as m, from which the expected results are
    // made.
    std::string text = "/**Mark";
    if (diag) {
        m.pos = Pos::Here;
        for (int i = 0; i < 11; ++i) text += " here";
        m.names.push_back("a1");
    } else {
        for (int i = 1; i <= 11; ++i) m.names.push_back("a" + std::to_string(i));
    }
    for (const auto& n : m.names) text += " " + n;
    text += " */";
    std::uint64_t lines, bytes, diagnostics = 0;
    {
        Sink sink(o.out / file, expect, file);
        std::string d;
        for (std::uint64_t n = 1; n <= count; ++n) {
            sink.line(text, &m);
            // The names corpus has no file of diagnostics and is done with the line here. For
            // diag-dense, one result and ten diagnostics make up the eleven lines of output.
            if (df == nullptr) continue;
            d = file + ':';
            append_number(d, n);
            d += ":\"here\" overrides earlier position keyword.\n";
            for (int i = 0; i < 10; ++i) std::fwrite(d.data(), 1, d.size(), df);
            diagnostics += 10;
        }
        sink.close();
        lines = sink.lines();
        bytes = sink.bytes();
    }
    std::fclose(ef);
    if (df != nullptr && std::fclose(df) != 0) {
        std::perror("gen-corpus: write");
        std::exit(1);
    }
    Info info = generated_info(bytes, lines, expect, 1);
    // Replaces the value set by generated_info, since expect does not know about repeated
    // keywords.
    info.set("diagnostics", expect.diagnostics() + diagnostics);
    write_info(o, name, info, {file});
}

// real-c and real-ada: files of this machine, concatenated in sorted order.
bool gen_concat(const Options& o, const std::string& name, const std::string& file,
                const std::vector<fs::path>& roots, const std::string& suffix, bool need_adainclude,
                const std::string& format)
{
    std::vector<std::string> found;
    for (const auto& root : roots) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
        for (; it != end; it.increment(ec)) {
            if (ec) break;
            const auto& e = *it;
            // is_regular_file follows links, so links need the second test. Leaving them out keeps
            // a file from being taken again under the name of a link.
            if (!e.is_regular_file(ec) || e.is_symlink(ec)) continue;
            std::string p = e.path().string();
            // The length test comes first because the subtraction would wrap round for a path
            // shorter than the suffix.
            if (p.size() < suffix.size() || p.compare(p.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
            if (need_adainclude && p.find("/adainclude/") == std::string::npos) continue;
            found.push_back(p);
        }
    }
    if (found.empty()) {
        std::cout << "gen-corpus: " << name << ": no *" << suffix << " files found on this machine; skipped\n";
        std::error_code ec;
        // Without the .info file, an earlier corpus of this name no longer counts as up to date,
        // and a later run searches again.
        fs::remove(info_path(o, name), ec);
        return false;
    }
    std::sort(found.begin(), found.end());
    // unique drops only neighbours that are equal, so the sort has to come first. Equal paths can
    // turn up when one root lies inside another.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    fs::path out = o.out / file;
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (f == nullptr) {
        std::perror(out.c_str());
        std::exit(1);
    }
    std::vector<char> buf(1 << 20);
    std::uint64_t bytes = 0, lines = 0;
    // Starts as true so that an empty first file adds no line feed. An empty file later on leaves
    // it as the file before left it, which is also true by then.
    bool last_lf = true;
    for (const auto& p : found) {
        std::FILE* in = std::fopen(p.c_str(), "rb");
        if (in == nullptr) continue;
        std::size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) {
            std::fwrite(buf.data(), 1, n, f);
            bytes += n;
            lines += static_cast<std::uint64_t>(std::count(buf.data(), buf.data() + n, '\n'));
            last_lf = buf[n - 1] == '\n';
        }
        std::fclose(in);
        // Keep the files apart when one does not end with a line feed.
        if (!last_lf) {
            std::fputc('\n', f);
            ++bytes;
            ++lines;
            last_lf = true;
        }
    }
    if (std::fclose(f) != 0) {
        std::perror("gen-corpus: write");
        std::exit(1);
    }
    Info info;
    info.set("bytes", bytes);
    info.set("lines", lines);
    info.set("files", 1);
    info.set("sources", found.size());
    info.set("format", format);
    write_info(o, name, info, {file});
    std::error_code ec;
    // No expected results are worked out for a real corpus, so a file by that name must not stay
    // behind.
    fs::remove(o.out / (name + ".expected"), ec);
    return true;
}

// Does not return. The checks in main rely on this and have no code of their own for going on
// after a mistake.
void usage()
{
    std::cerr << "usage: gen-corpus OUTDIR [--only small,big,dense,many,diag-dense,names,real-c,real-ada]"
                 " [--scale F] [--force]\n";
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    std::vector<std::string> only;
    const std::vector<std::string> all = {"small", "big", "dense", "many", "diag-dense", "names", "real-c",
                                          "real-ada"};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // When --only or --scale is the last argument it has no value, fails this test and is
        // caught further down as an unknown option.
        if (a == "--only" && i + 1 < argc) {
            std::string list = argv[++i];
            std::size_t start = 0;
            // Empty items are skipped, so "small,,big" gives two names. At the last item comma is
            // set to the length of the list, and start then goes one past it, which ends the loop.
            // A second --only adds to the first.
            while (start <= list.size()) {
                auto comma = list.find(',', start);
                if (comma == std::string::npos) comma = list.size();
                if (comma > start) only.push_back(list.substr(start, comma - start));
                start = comma + 1;
            }
        } else if (a == "--scale" && i + 1 < argc) {
            o.scale = std::atof(argv[++i]);
            // atof gives 0 for text that is not a number, so this catches such text as well as
            // zero and negative values. Written this way round, the test also rejects NaN.
            if (!(o.scale > 0)) usage();
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--list") {
            for (const auto& n : all) std::cout << n << '\n';
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            usage();
        } else if (o.out.empty()) {
            o.out = a;
        } else {
            usage();
        }
    }
    if (o.out.empty()) usage();
    if (only.empty()) only = all;
    // The names are checked before the folder is created, so a misspelt one leaves nothing half
    // done.
    for (const auto& n : only) {
        if (std::find(all.begin(), all.end(), n) == all.end()) {
            std::cerr << "gen-corpus: unknown corpus " << n << '\n';
            usage();
        }
    }
    fs::create_directories(o.out);

    auto want = [&](const std::string& n) { return std::find(only.begin(), only.end(), n) != only.end(); };
    // The calls below fix the order of the work, whatever the order in --only, and a name given
    // twice is still made once.
    auto run = [&](const std::string& n, auto&& make) {
        if (!want(n)) return;
        if (up_to_date(o, n)) {
            std::cout << "gen-corpus: " << n << ": up to date\n";
            return;
        }
        std::cout << "gen-corpus: " << n << ": generating\n" << std::flush;
        make();
    };

    // Made on every run whatever --only says, unless it is up to date, and without a message. It
    // is not among the names that --list prints or --only accepts.
    if (!up_to_date(o, "tiny")) gen_tiny(o);
    run("small", [&] { gen_code_file(o, "small", scaled(5e6, o.scale), 0x5A11); });
    run("big", [&] { gen_code_file(o, "big", scaled(500e6, o.scale), 0xB16); });
    run("dense", [&] { gen_dense(o, scaled(100e6, o.scale)); });
    // The scaled number is a count of files here and a count of lines for the next two; for the
    // corpora above it is bytes.
    run("many", [&] { gen_many(o, scaled(20000, o.scale)); });
    run("diag-dense", [&] { gen_output_corpus(o, "diag-dense", scaled(200000, o.scale)); });
    run("names", [&] { gen_output_corpus(o, "names", scaled(200000, o.scale)); });
    run("real-c", [&] { gen_concat(o, "real-c", "real-headers.h", {"/usr/include"}, ".h", false, "-c"); });
    run("real-ada", [&] {
        std::vector<fs::path> roots;
        for (const char* base : {"/usr/lib", "/usr/lib64", "/usr/libexec", "/usr/local/lib"}) {
            std::error_code ec;
            if (!fs::is_directory(base, ec)) continue;
            for (const auto& e : fs::directory_iterator(base, ec)) {
                auto fn = e.path().filename().string();
                // Takes the entries whose names begin with "gcc", whatever follows. Whether they
                // are folders is left to gen_concat, which passes over roots that are not; the
                // same goes for the fixed path added below.
                if (fn.rfind("gcc", 0) == 0) roots.push_back(e.path());
            }
        }
        roots.push_back("/usr/share/ada/adainclude");
        std::sort(roots.begin(), roots.end());
        gen_concat(o, "real-ada", "real-gnat.adb", roots, ".adb", true, "-ada");
    });
    return 0;
}
