// SPDX-License-Identifier: Apache-2.0
// Drives the code readers of the checker over one marked file, as the checker's hooks will: every line in
// order, cut as scrivel cuts them (2000-byte pieces, a form feed after a line feed not among the bytes), and
// each mark's question when its result would arrive (a "below" mark's right after its target line, an
// "above" mark's at its own line). Prints one JSON object a finding, in the checker's --format=json form.
//
//     check-code-drive c|ada FILE MARKS
//
// MARKS: one mark a line, "MARK_LINE TARGET_LINE POSITION PART RELATION" (editor lines; the words as in a
// mark: above/below, loop/call/subprogram/any, this/containing/spanning/any).
// Built by bench/check-accuracy with the module's sources; no part of the project's build.
#include "check-code.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace Check::Code;
using Marks::Scanners::Part_T;
using Marks::Scanners::Position_T;
using Marks::Scanners::Relation_T;

namespace {

struct Mark_T {
    Line_T Mark_Line, Target;
    Marks::Scanners::Mark_Keys_T Keys;
};

std::string Json(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

}  // namespace

int main(int argc, char** argv) {
    // --no-reader: cut the lines and hand them to no reader, for the cost of the cutting alone.
    const bool no_reader = argc == 5 && std::string(argv[1]) == "--no-reader";
    if (no_reader) ++argv;
    if (argc != 4 && !no_reader) {
        std::cerr << "usage: check-code-drive [--no-reader] c|ada FILE MARKS\n";
        return 2;
    }
    const Language_T language = std::string(argv[1]) == "ada" ? Language_T::Ada : Language_T::C;
    const std::string file = argv[2];
    std::string bytes;
    if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
        char block[1 << 16];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) bytes.append(block, n);
        std::fclose(in);
    }

    std::vector<Mark_T> marks;
    std::ifstream list(argv[3]);
    for (std::string pos, part, rel; list;) {
        Mark_T m{};
        if (!(list >> m.Mark_Line >> m.Target >> pos >> part >> rel)) break;
        m.Keys.Position = pos == "above" ? Position_T::Above : Position_T::Below;
        m.Keys.Part = part == "loop" ? Part_T::Luup : part == "call" ? Part_T::Call
                      : part == "subprogram" ? Part_T::Subprogram : Part_T::Any;
        m.Keys.Relation = rel == "this" ? Relation_T::This : rel == "containing" ? Relation_T::Contain
                          : rel == "spanning" ? Relation_T::Span : Relation_T::Any;
        marks.push_back(m);
    }
    // When each question is asked: after the line event of this editor line.
    std::multimap<Line_T, std::size_t> ask_at;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const auto& m = marks[i];
        ask_at.emplace(m.Keys.Position == Position_T::Below ? m.Target : m.Mark_Line, i);
    }

    Reader_T reader(language);
    auto put = [&]() {
        for (const Answer_T& a : reader.Answers()) {
            const Mark_T& m = marks[a.Token];
            if (a.In_Comment || a.Part_Mismatch) {
                std::printf("{\"file\":%s,\"line\":%lld,\"column\":1,\"check\":\"%s\",\"severity\":\"warning\","
                            "\"message\":%s}\n",
                            Json(file).c_str(), static_cast<long long>(m.Mark_Line),
                            a.In_Comment ? "target-in-comment" : "part-mismatch",
                            Json(a.In_Comment ? Comment_Message(a) : Part_Message(a)).c_str());
            }
        }
        reader.Clear_Answers();
    };
    auto ask = [&](Line_T line) {
        auto [from, to] = ask_at.equal_range(line);
        for (auto it = from; it != to; ++it) {
            const Mark_T& m = marks[it->second];
            Marks::Results::Result_T r;
            r.Editor_Line = m.Target;
            r.Mark_Editor_Line = m.Mark_Line;
            r.Keys = m.Keys;
            if (auto q = Question_For(r, it->second)) reader.Ask(*q);
        }
        put();
    };

    Line_T editor = 0;
    std::size_t at = 0;
    std::size_t checksum = 0;
    while (at < bytes.size()) {
        std::size_t feed = bytes.find('\n', at);
        std::size_t end = feed == std::string::npos ? bytes.size() : feed;
        ++editor;
        Marks::Results::Line_Event_T e;
        e.Editor_Line = e.Line = editor;
        std::size_t from = at;
        if (editor > 1 && bytes[from] == '\f') {
            e.Page_Break = true;
            ++from;
        }
        while (end - from > 2000) {
            e.Bytes = std::string_view(bytes).substr(from, 2000);
            e.Continued = true;
            if (!no_reader) reader.Line(e);
            from += 2000;
        }
        e.Bytes = std::string_view(bytes).substr(from, end - from);
        e.Continued = false;
        if (!no_reader) reader.Line(e);
        if (no_reader) checksum += e.Bytes.size();
        put();
        ask(editor);
        at = feed == std::string::npos ? bytes.size() : feed + 1;
    }
    reader.End();
    put();
    // Questions about lines past the end (a "below" mark with nothing after it).
    for (auto it = ask_at.upper_bound(editor); it != ask_at.end(); it = ask_at.upper_bound(it->first)) ask(it->first);
    return checksum == 1 ? 1 : 0;
}
