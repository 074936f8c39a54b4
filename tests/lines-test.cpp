// SPDX-License-Identifier: Apache-2.0
// The line loop: how a file's bytes become numbered lines. A recording scanner turns every line it is given
// into a diagnostic, so the output shows each line's number and text: f:N:[text].
#include "harness.hpp"
#include "marks-scanners.hpp"
#include "marks.hpp"
#include "marks-bytes.hpp"
#include "scrivel-lines.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

using namespace Marks::Scanners;

namespace {

class Recording_Scanner_T final : public Scanner_T {
public:
    bool Examine_Line(std::string_view line) const override {
        Marks::Put_Diagnostic("[" + std::string(line) + "]");
        return false;
    }
    Option_Result Take_Option(std::string_view) override { return {}; }
    bool Takes_Suffix(std::string_view) const override { return true; }
};

// The line rules stated plainly over a whole string: the end rule, pieces of at most 2000 characters,
// the page break after a line feed in a plain file, spaces trimmed at both ends. Calls line(text, number)
// for every line and too_long() for every piece dropped.
template <typename On_Line, typename On_Too_Long>
void Cut_Lines(const std::string& bytes, bool regular, On_Line line_of, On_Too_Long too_long) {
    std::size_t pos = 0, size = bytes.size();
    Marks::Line_T line = 1;
    for (;;) {
        std::size_t rest = size - pos;
        if (rest == 0 || (rest == 1 && bytes[pos] == '\n') ||
            (regular && rest == 2 && bytes[pos] == '\n' && bytes[pos + 1] == '\f')) {
            break;
        }
        std::size_t k = 0;
        while (k < 2000 && pos + k < size && bytes[pos + k] != '\n') ++k;
        std::string piece = bytes.substr(pos, k);
        pos += k;
        if (pos == size || bytes[pos] == '\n') {
            Marks::Line_T next = line + 1;
            if (pos < size) {
                ++pos;
                if (regular && pos < size && bytes[pos] == '\f') {
                    ++pos;
                    next = 1;
                }
            }
            std::size_t first = piece.find_first_not_of(' ');
            piece = first == std::string::npos ? "" : piece.substr(first, piece.find_last_not_of(' ') - first + 1);
            line_of(piece, line);
            line = next;
        } else {
            too_long();
        }
    }
}

// What a scanner that records every line sees, as Lines_Of returns it.
std::string Model(const std::string& bytes, bool regular) {
    std::string out;
    Marks::Line_T current = 0;
    Cut_Lines(
        bytes, regular,
        [&](const std::string& text, Marks::Line_T line) {
            out += "f:" + std::to_string(line) + ":[" + text + "]\n";
            current = line;
        },
        [&] {
            out += "f:" + (current ? std::to_string(current) + ":" : "") +
                   "Source-file line is too long (over 2000 characters).\n";
        });
    return out;
}

// Runs the line reader with the scanner alone registered over the bytes, read from a plain file (taken as
// one or not), and returns what the engine wrote, both streams in order.
std::string Read_With(Scanner_T& scanner, const std::string& bytes, bool regular,
                      const Scrivel::Lines::Seam_T& seam = {}) {
    Harness::Temp_Dir folder;
    std::string path = folder.Write("f", bytes);
    Harness::In_Process run;
    Start_Up();
    Register(&scanner);
    Marks::Start_File("f");
    int fd = ::open(path.c_str(), O_RDONLY);
    Scrivel::Lines::Set_Seam(seam);
    Scrivel::Lines::Process_Lines(fd, regular, regular ? static_cast<std::int64_t>(bytes.size()) : -1);
    Scrivel::Lines::Set_Seam({});
    ::close(fd);
    Marks::End_File();
    return run.Captured().Both;
}

// What the recording scanner saw.
std::string Lines_Of(const std::string& bytes, bool regular) {
    Recording_Scanner_T scanner;
    return Read_With(scanner, bytes, regular);
}

// The same through a pipe, written in chunks of random size, so lines are cut at any place.
std::string Lines_Through_Pipe(const std::string& bytes, unsigned seed) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        std::mt19937 random(seed);
        for (std::size_t pos = 0; pos < bytes.size();) {
            std::size_t n = std::min<std::size_t>(bytes.size() - pos, 1 + random() % 5000);
            if (::write(fds[1], bytes.data() + pos, n) != static_cast<ssize_t>(n)) break;
            pos += n;
        }
        ::close(fds[1]);
    });
    Harness::In_Process run;
    Recording_Scanner_T scanner;
    Start_Up();
    Register(&scanner);
    Marks::Start_File("f");
    Scrivel::Lines::Process_Lines(fds[0], false);
    Marks::End_File();
    writer.join();
    ::close(fds[0]);
    return run.Captured().Both;
}

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// Each test runs with the fast byte searches and with their plain twins.
template <typename Body>
void For_Each_Width(Body body) {
    for (auto kind : {Marks::Bytes::Kind_T::Plain, Marks::Bytes::Kind_T::Fast}) {
        if (Marks::Bytes::Use(kind) != kind) continue;
        SCOPED_TRACE(kind == Marks::Bytes::Kind_T::Fast ? "fast searches" : "plain searches");
        body();
    }
    Marks::Bytes::Use(Marks::Bytes::Kind_T::Fast);
}

}  // namespace

TEST(Lines, Table) {
    const std::string long_line = Repeat('x', 2000);
    static const std::string too_long = "Source-file line is too long (over 2000 characters).";
    const struct {
        const char* Name;
        std::string Bytes;
        bool Regular;
        std::string Expected;
    } cases[] = {
        {"empty file", "", true, ""},
        {"a single line feed", "\n", true, ""},
        {"a line feed and a form feed", "\n\f", true, ""},
        {"no line feed at the end", "a", true, "f:1:[a]\n"},
        {"empty last line is not read", "a\n\n", true, "f:1:[a]\n"},
        {"empty line inside", "a\n\nb", true, "f:1:[a]\nf:2:[]\nf:3:[b]\n"},
        {"three line feeds at the end", "a\n\n\n", true, "f:1:[a]\nf:2:[]\n"},
        {"only spaces are trimmed", "  x  \n\tx\t\nx\r\n", true, "f:1:[x]\nf:2:[\tx\t]\nf:3:[x\r]\n"},
        {"a line of spaces is empty", "   \nb", true, "f:1:[]\nf:2:[b]\n"},
        {"page break", "a\n\fb\nc", true, "f:1:[a]\nf:1:[b]\nf:2:[c]\n"},
        {"page break after an empty line", "a\n\n\fb", true, "f:1:[a]\nf:2:[]\nf:1:[b]\n"},
        {"page break at the end", "a\n\f", true, "f:1:[a]\n"},
        {"page break then an empty last line", "a\n\f\n", true, "f:1:[a]\n"},
        {"form feed at the start is ordinary", "\fa\nb", true, "f:1:[\fa]\nf:2:[b]\n"},
        {"form feed inside a line is ordinary", "a\fb\nc", true, "f:1:[a\fb]\nf:2:[c]\n"},
        {"two form feeds: the second is ordinary", "a\n\f\fb", true, "f:1:[a]\nf:1:[\fb]\n"},
        {"no page break in a pipe", "a\n\fb\nc", false, "f:1:[a]\nf:2:[\fb]\nf:3:[c]\n"},
        {"line feed and form feed at the end of a pipe", "a\n\n\f", false, "f:1:[a]\nf:2:[]\nf:3:[\f]\n"},
        {"NUL and other bytes are characters", std::string("a\0b\xff\n", 5), true,
         std::string("f:1:[a\0b\xff]\n", 11)},
        {"exactly 2000 characters", long_line + "\nb", true, "f:1:[" + long_line + "]\nf:2:[b]\n"},
        {"2001 characters on line 7", "1\n2\n3\n4\n5\n6\n" + long_line + "y\nz", true,
         "f:1:[1]\nf:2:[2]\nf:3:[3]\nf:4:[4]\nf:5:[5]\nf:6:[6]\nf:6:" + too_long + "\nf:7:[y]\nf:8:[z]\n"},
        {"4500 characters", Repeat('x', 4000) + Repeat('y', 500), true,
         "f:" + too_long + "\nf:" + too_long + "\nf:1:[" + Repeat('y', 500) + "]\n"},
        {"2001 characters and no line feed", Repeat('x', 2001), true, "f:" + too_long + "\nf:1:[x]\n"},
        {"4001 characters and no line feed, read as a pipe", Repeat('x', 4001), false,
         "f:" + too_long + "\nf:" + too_long + "\nf:1:[x]\n"},
        {"4000 characters: the last piece is whole", Repeat('x', 4000) + "\n", true,
         "f:" + too_long + "\nf:1:[" + long_line + "]\n"},
        {"last piece trimmed", Repeat('x', 2000) + "  y  \n", true, "f:" + too_long + "\nf:1:[y]\n"},
    };
    For_Each_Width([&] {
        for (const auto& c : cases) {
            EXPECT_EQ(Lines_Of(c.Bytes, c.Regular), c.Expected) << c.Name;
            EXPECT_EQ(Model(c.Bytes, c.Regular), c.Expected) << "model: " << c.Name;
        }
    });
}

TEST(Lines, AgreeWithTheRulesAcrossBlockBoundaries) {
    // Random tails of line feeds, form feeds, spaces, long runs and text placed around the ends of the
    // first blocks, for a plain file and for a pipe that delivers chunks of any size.
    For_Each_Width([&] {
        std::mt19937 random(20261222);
        const char alphabet[] = {'a', ' ', '\n', '\f', '\r', '\n'};
        for (int round = 0; round < 120; ++round) {
            std::size_t boundary = Scrivel::Lines::Block_Size * (1 + round % 2);
            std::size_t lead = boundary - random() % 4100;
            std::string bytes;
            while (bytes.size() + 41 <= lead) bytes += (random() % 7 == 0) ? "\n" : "    int filler_line_of_forty_characters;\n";
            bytes.resize(lead, 'z');
            std::size_t tail = random() % 6000;
            while (tail > 0) {
                if (random() % 10 == 0) {
                    std::size_t run = std::min<std::size_t>(tail, random() % 4500);
                    bytes += Repeat(alphabet[random() % 2], run);
                    tail -= run;
                } else {
                    bytes += alphabet[random() % sizeof alphabet];
                    --tail;
                }
            }
            ASSERT_EQ(Lines_Of(bytes, true), Model(bytes, true)) << "round " << round << ", plain file";
            ASSERT_EQ(Lines_Of(bytes, false), Model(bytes, false)) << "round " << round << ", read as a pipe";
            if (round % 10 == 0) {
                ASSERT_EQ(Lines_Through_Pipe(bytes, round), Model(bytes, false)) << "round " << round << ", pipe";
            }
        }
    });
}

TEST(Lines, AgreeWithTheRulesOnMixedLines) {
    // Lines of every length up to a few hundred bytes, with indentation and trailing spaces of every depth
    // (also past 32 and 64), tabs, carriage returns and form feeds, and now and then an over-long one.
    For_Each_Width([&] {
        std::mt19937 random(1222);
        const char text[] = {'x', 'x', 'x', ' ', '\t', '\r', '\f', '/'};
        for (int round = 0; round < 40; ++round) {
            std::string bytes;
            while (bytes.size() < 20000) {
                bytes += Repeat(' ', random() % 8 == 0 ? random() % 80 : random() % 9);
                std::size_t length = random() % 50 == 0 ? 1990 + random() % 30 : random() % 140;
                for (std::size_t i = 0; i < length; ++i) bytes += text[random() % sizeof text];
                bytes += Repeat(' ', random() % 4 == 0 ? random() % 70 : 0);
                bytes += random() % 20 == 0 ? "\n\f" : "\n";
            }
            bytes.erase(bytes.size() - random() % 3);
            ASSERT_EQ(Lines_Of(bytes, true), Model(bytes, true)) << "round " << round << ", plain file";
            ASSERT_EQ(Lines_Of(bytes, false), Model(bytes, false)) << "round " << round << ", read as a pipe";
        }
    });
}

TEST(Lines, ReadErrorIsReportedOnceAndEndsTheFile) {
    Harness::Temp_Dir folder;
    Harness::In_Process run;
    Recording_Scanner_T scanner;
    Start_Up();
    Register(&scanner);
    Marks::Start_File("dir");
    int fd = ::open(folder.Path().c_str(), O_RDONLY);
    Scrivel::Lines::Process_Lines(fd, false);
    ::close(fd);
    Marks::End_File();
    EXPECT_EQ(run.Captured().Both, "dir:Cannot read, perhaps not a text file.\n");
}

// ---- The skipping reader against a model of the whole output -------------------------------------------

namespace {

// A scanner with a tag: "#" opens a comment, "#M" a mark, which runs to the end of the line. Only the
// lines that begin with "#M" can be marks, and it says so.
class Tag_Scanner_T final : public Scanner_T {
public:
    bool Examine_Line(std::string_view line) const override { return Examine_Comment_Line(line, "#", "#M", ""); }
    Option_Result Take_Option(std::string_view) override { return {}; }
    bool Takes_Suffix(std::string_view) const override { return true; }
    Mark_Lines_T Mark_Lines() const override { return Comment_Mark_Lines("#", "#M"); }
};

// The rules stated plainly for that scanner, from the bytes to both streams in order: lines as Model cuts
// them, the comment rule, the keywords "here", "above", "below" and "loop", and the placement of marks.
// The texts it is given hold no keyword twice.
std::string Model_Output(const std::string& bytes, bool regular) {
    std::string out;
    Marks::Line_T current = 0, last_markable = 0;
    struct Waiting {
        Marks::Line_T Line;
        std::string Name, Part;
    };
    std::vector<Waiting> waiting;
    auto diagnostic = [&](const std::string& message) {
        out += "f:" + (current ? std::to_string(current) + ":" : "") + message + "\n";
    };
    auto result = [&](const std::string& name, Marks::Line_T line, const std::string& part, const std::string& where) {
        out += name + ",f," + std::to_string(line) + "," + part + "," + where + "\n";
    };
    auto scan = [&](const std::string& text, Marks::Line_T line) {
        current = line;
        std::size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos) return;
        bool markable = text[first] != '#';
        if (text.compare(first, 2, "#M") == 0) {
            std::string part = "any", where = "any";
            std::vector<std::string> words;
            for (std::size_t at = first + 2;;) {
                at = text.find_first_not_of(" \t\r", at);
                if (at == std::string::npos) break;
                std::size_t end = text.find_first_of(" \t\r", at);
                words.push_back(text.substr(at, end == std::string::npos ? end : end - at));
                at = end;
            }
            std::size_t i = 0;
            for (; i < words.size(); ++i) {
                if (words[i] == "loop") {
                    part = "loop";
                } else if (words[i] == "here" || words[i] == "above" || words[i] == "below") {
                    where = words[i];
                } else {
                    break;
                }
            }
            for (; i < words.size(); ++i) {
                if (where == "below") {
                    waiting.push_back({line, words[i], part});
                } else if (where == "above" && last_markable == 0) {
                    diagnostic("No markable line above this line.");
                    result(words[i], line, part, where);
                } else {
                    result(words[i], where == "above" ? last_markable : line, part, where);
                }
            }
        }
        if (markable) {
            std::vector<Waiting> still;
            for (const auto& w : waiting) {
                if (w.Line < line) {
                    result(w.Name, line, w.Part, "below");
                } else {
                    still.push_back(w);
                }
            }
            waiting = still;
            last_markable = line;
        }
    };
    Cut_Lines(bytes, regular, scan, [&] { diagnostic("Source-file line is too long (over 2000 characters)."); });
    if (!waiting.empty()) {
        diagnostic("No markable line for " + std::to_string(waiting.size()) + " pending \"below\" marks.");
        for (const auto& w : waiting) result(w.Name, current + 1, w.Part, "below");
    }
    return out;
}

// A file of code, comments and marks: long skipped runs, runs of comment lines, marks of every position,
// blank and over-long lines, page breaks.
std::string Marked_Bytes(std::mt19937& random, std::size_t size) {
    static const char* const Lines[] = {
        "int x = a % b;",       "  call(y);",    "# a comment",         "   # indented comment", "", "   ",
        "x = 1; #M not a mark", "\t#Mx",         "#M here h1",          "  #M above a1 a2",      "#M below b1",
        "#M loop below b2 b3",  "#Mabove a3",    "\r#M here h2",        "## #M",                 "#MM",
        "code #",               "\t# M nothing", "#M below loop b4",    "#M",
    };
    std::string bytes;
    while (bytes.size() < size) {
        std::size_t pick = random() % 40;
        if (pick < std::size(Lines)) {
            bytes += Lines[pick];
        } else if (pick < 34) {
            bytes += "filler(" + std::to_string(random() % 1000) + ");";
        } else if (pick < 36) {
            std::size_t run = random() % 3000;
            for (std::size_t i = 0; i < run; ++i) bytes += i % 3 ? "# comment\n" : "";
            bytes += "# end of comments";
        } else if (pick == 36) {
            bytes += std::string(1990 + random() % 30, random() % 2 ? ' ' : 'y') + (random() % 2 ? "#M here t" : "");
        } else if (pick == 37) {
            bytes += std::string(random() % 4000, 'x');
        } else {
            bytes += std::string(random() % 5, ' ');
        }
        bytes += random() % 25 == 0 ? "\n\f" : "\n";
    }
    bytes.erase(bytes.size() - random() % 3);
    return bytes;
}

// What the tag scanner found.
std::string Marks_Of(const std::string& bytes, bool regular, const Scrivel::Lines::Seam_T& seam) {
    Tag_Scanner_T scanner;
    return Read_With(scanner, bytes, regular, seam);
}

}  // namespace

TEST(Skipping, ModelOfTheWholeOutputAgreesWithTheReader) {
    For_Each_Width([&] {
        std::mt19937 random(1222);
        for (int round = 0; round < 60; ++round) {
            std::string bytes = Marked_Bytes(random, 2000 + random() % 60000);
            Scrivel::Lines::Seam_T seam;
            seam.Block = round % 3 == 0 ? Scrivel::Lines::Block_Size : 1 + random() % 5000;
            for (bool regular : {true, false}) {
                std::string expected = Model_Output(bytes, regular);
                seam.Skip = true;
                ASSERT_EQ(Marks_Of(bytes, regular, seam), expected) << "round " << round << " regular " << regular;
                seam.Skip = false;
                ASSERT_EQ(Marks_Of(bytes, regular, seam), expected) << "every line, round " << round;
            }
        }
    });
}

TEST(Skipping, AboveMarkAfterThousandsOfCommentLinesAndAcrossBlocks) {
    std::string bytes = "code\n";
    for (int i = 0; i < 5000; ++i) bytes += "# comment line\n";
    bytes += "#M above a\n";
    for (int i = 0; i < 30000; ++i) bytes += "code;\n";
    for (int i = 0; i < 3000; ++i) bytes += "# comment\n";
    bytes += "  #M above b\n#M below c\n# x\n\nlast\n";
    const std::string expected = "a,f,1,any,above\nb,f,35002,any,above\nc,f,38007,any,below\n";
    ASSERT_EQ(Model_Output(bytes, true), expected);
    For_Each_Width([&] {
        for (std::size_t block : {std::size_t(7), std::size_t(4096), Scrivel::Lines::Block_Size}) {
            Scrivel::Lines::Seam_T seam;
            seam.Block = block;
            EXPECT_EQ(Marks_Of(bytes, true, seam), expected) << "block " << block;
        }
    });
}

TEST(Skipping, ReadErrorDropsTheLineThatWaitsForItsNextBytes) {
    // In a plain file a line is taken only once the two bytes after its line feed are in hand; a read error
    // before them drops it, whether the lines before were skipped or examined.
    const std::string bytes = "code\n#M here a\ncode\n#M here b\nmore\n";
    const struct {
        std::int64_t Fail_After;
        std::string Expected;
    } cases[] = {
        {0, "f:Cannot read, perhaps not a text file.\n"},
        {16, "f:1:Cannot read, perhaps not a text file.\n"},
        {17, "a,f,2,any,here\nf:2:Cannot read, perhaps not a text file.\n"},
        {22, "a,f,2,any,here\nf:3:Cannot read, perhaps not a text file.\n"},
        {31, "a,f,2,any,here\nf:3:Cannot read, perhaps not a text file.\n"},
        {32, "a,f,2,any,here\nb,f,4,any,here\nf:4:Cannot read, perhaps not a text file.\n"},
    };
    For_Each_Width([&] {
        for (const auto& c : cases) {
            for (bool skip : {true, false}) {
                for (std::size_t block : {std::size_t(1), std::size_t(5), Scrivel::Lines::Block_Size}) {
                    Scrivel::Lines::Seam_T seam{block, c.Fail_After, skip};
                    EXPECT_EQ(Marks_Of(bytes, true, seam), c.Expected)
                        << "error after " << c.Fail_After << " skip " << skip << " block " << block;
                }
            }
        }
    });
}

TEST(Skipping, CountedLinesReachTheLookBackTrimmedAsAnyLine) {
    // A scanner may rely on the spaces being gone: here only a line that is exactly "code" is markable.
    class Exact_Scanner_T final : public Scanner_T {
    public:
        bool Examine_Line(std::string_view line) const override {
            if (line.starts_with("@M")) Parse_Mark(line.substr(2), "");
            return line == "code";
        }
        Option_Result Take_Option(std::string_view) override { return {}; }
        bool Takes_Suffix(std::string_view) const override { return true; }
        Mark_Lines_T Mark_Lines() const override { return {Mark_Lines_T::Kind_T::Beginning_With, "@M"}; }
    } scanner;
    EXPECT_EQ(Read_With(scanner, "   code  \nother\n@M above a\n", true), "a,f,1,any,above\n");
}

TEST(Skipping, ModelAgreesAcrossBlockBoundaries) {
    // Counted lines run up to the end of a read block, ending 0 to 4 bytes before it, and marks, comments,
    // page breaks and long runs follow across it: a page break whose form feed opens the next block, a mark
    // line cut by the block's end, a line feed that waits for the bytes after it.
    const char* const pieces[] = {"\n", "\n", "\n\f", "\f", " ", "x", "#M here h", "#M above a", "#M below b",
                                  "# c", "code"};
    For_Each_Width([&] {
        std::mt19937 random(20261224);
        for (int round = 0; round < 100; ++round) {
            std::size_t boundary = Scrivel::Lines::Block_Size * (1 + round % 2) - round % 5;
            const std::string filler = "    int filler_line_of_forty_characters;\n";
            std::string bytes;
            while (bytes.size() + 2 * filler.size() <= boundary) bytes += filler;
            bytes += std::string(boundary - bytes.size() - 1, ' ') + "\n";
            // Now and then the form feed of a page break is the first byte of the next block.
            if (round % 3 == 0) bytes += "\f#M here p\n";
            for (int n = 0; n < 40; ++n) {
                if (random() % 15 == 0) {
                    bytes += std::string(random() % 4500, random() % 2 ? 'y' : ' ');
                } else {
                    bytes += pieces[random() % std::size(pieces)];
                }
            }
            Scrivel::Lines::Seam_T seam;
            for (bool regular : {true, false}) {
                ASSERT_EQ(Marks_Of(bytes, regular, seam), Model_Output(bytes, regular))
                    << "round " << round << (regular ? ", plain file" : ", read as a pipe");
            }
        }
    });
}

TEST(Skipping, LinesOfPlainCodeAreCountedNotExamined) {
    // The tag scanner, counting the lines it examines.
    class Counting_Scanner_T final : public Scanner_T {
    public:
        bool Examine_Line(std::string_view line) const override {
            ++Examined;
            return Examine_Comment_Line(line, "#", "#M", "");
        }
        Option_Result Take_Option(std::string_view) override { return {}; }
        bool Takes_Suffix(std::string_view) const override { return true; }
        Mark_Lines_T Mark_Lines() const override { return Comment_Mark_Lines("#", "#M"); }
        mutable std::size_t Examined = 0;
    };
    std::string code;
    for (int i = 0; i < 10000; ++i) code += "int x = a % b;\n";
    const std::string bytes = code + "#M here h\n" + code + "#M above a\n";
    for (bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "skipping" : "every line");
        Counting_Scanner_T scanner;
        Scrivel::Lines::Seam_T seam;
        seam.Skip = skip;
        EXPECT_EQ(Read_With(scanner, bytes, true, seam), "h,f,10001,any,here\na,f,20001,any,above\n");
        // Skipping: a handful, the two mark lines and the lines the look back examines.
        if (skip) {
            EXPECT_LE(scanner.Examined, 8u);
        } else {
            EXPECT_EQ(scanner.Examined, 20002u);
        }
    }
}
