// SPDX-License-Identifier: Apache-2.0
// The libFuzzer target: arbitrary bytes as a source file and arbitrary arguments, through the real driver
// path (opening, reading, scanners, engine, output funnel), with both streams captured in memory.
//
// An input is a list of arguments, one per line, up to the first NUL byte; every byte after it is the
// file. An input without a NUL is a file alone, named f.c. An argument that begins with "-" is an option;
// the empty one is passed as it is; any other names a file that holds the file bytes, made under the argument's name ("/" turned into "_")
// in a scratch folder, except when it begins with one of these:
//   "?"  a file that does not exist;   "|"  the bytes through a pipe;   "@"  a folder.
// Every input runs with skipping and with every line examined, and the two must agree.
// After every run the captured streams must hold whole lines: results of at least five fields whose last
// three are a line number that the file can have, a part word and a where word; messages ending in ".".
// Where scrivel-check is built, every input runs a third time through its path, with its hooks and one of
// its three output forms, with skipping and with every line examined, which must agree: nothing on standard
// error, each finding well formed (a text line, a JSON object, one SARIF log that parses), and one
// scrivel-diagnostic finding for every message of scrivel's. Every other input runs it without the checks of
// the code a mark names, so that the line hook takes some lines only.
#ifdef SCRIVEL_FUZZ_CHECK
#include "check-checks.hpp"
#include "check-code-checks.hpp"
#include "check-findings.hpp"
#include "check-json.hpp"
#include "check-mark-checks.hpp"
#include "check-sarif.hpp"
#include "check-text.hpp"
#include "marks-results.hpp"

#include <nlohmann/json.hpp>
#endif
#include "marks-bytes.hpp"
#include "marks-output.hpp"
#include "scrivel-lines.hpp"
#include "scrivel.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Scratch;
std::vector<std::string> Made;  // the files and folders of the current input, removed after its run

void Require(bool holds) {
    if (!holds) std::abort();
}

bool Is_One_Of(std::string_view word, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// One result line without its line feed, fields taken from the right: a name or file name may hold commas.
void Check_Result(std::string_view line, std::uint64_t most_line) {
    std::size_t where = line.rfind(',');
    Require(where != std::string_view::npos && where > 0);
    std::size_t part = line.rfind(',', where - 1);
    Require(part != std::string_view::npos && part > 0);
    std::size_t number = line.rfind(',', part - 1);
    Require(number != std::string_view::npos && number > 0);
    Require(line.rfind(',', number - 1) != std::string_view::npos);
    Require(Is_One_Of(line.substr(where + 1), {"any", "here", "above", "below", "contain", "span"}));
    Require(Is_One_Of(line.substr(part + 1, where - part - 1), {"any", "subprogram", "loop", "call"}));
    std::string_view digits = line.substr(number + 1, part - number - 1);
    Require(!digits.empty() && digits.size() < 20 && digits[0] != '0');
    std::uint64_t value = 0;
    for (char c : digits) {
        Require(c >= '0' && c <= '9');
        value = value * 10 + std::uint64_t(c - '0');
    }
    Require(value <= most_line);
}

template <typename Each>
void For_Each_Line(const std::string& text, Each each) {
    Require(text.empty() || text.back() == '\n');
    for (std::size_t at = 0, feed; (feed = text.find('\n', at)) != std::string::npos; at = feed + 1) {
        each(std::string_view(text).substr(at, feed - at));
    }
}

// The file argument as a path in the scratch folder, made ready for the run; fd is set for a pipe.
std::string Prepare(std::string_view argument, std::string_view bytes, int& pipe_fd) {
    char kind = argument.empty() ? '\0' : argument[0];
    if (kind == '?' || kind == '|' || kind == '@') argument.remove_prefix(1);
    std::string name(argument.substr(0, 64));
    std::replace(name.begin(), name.end(), '/', '_');
    if (name.empty() || name == "." || name == "..") name = "f";
    std::string path = Scratch + "/" + name;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    if (kind == '?') return path;
    Made.push_back(path);
    if (kind == '@') {
        ::mkdir(path.c_str(), 0755);
        return path;
    }
    if (kind == '|') {
        int ends[2];
        Require(::pipe2(ends, O_CLOEXEC) == 0);
        // A pipe holds 64 KiB: all the bytes fit, so nothing waits for a reader.
        bytes = bytes.substr(0, 65536);
        Require(::write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
        ::close(ends[1]);
        pipe_fd = ends[0];
        return "/proc/self/fd/" + std::to_string(ends[0]);
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Require(fd >= 0);
    Require(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return path;
}

void Remove_Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(Scratch, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/scrivel-fuzz-XXXXXX";
    Require(::mkdtemp(pattern.data()) != nullptr);
    Scratch = pattern;
    std::atexit(Remove_Scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> arguments;
    std::string_view bytes = input;
    if (std::size_t nul = input.find('\0'); nul != std::string_view::npos) {
        bytes = input.substr(nul + 1);
        std::string_view list = input.substr(0, nul);
        for (std::size_t at = 0; arguments.size() < 16;) {
            std::size_t feed = list.find('\n', at);
            arguments.push_back(list.substr(at, feed == std::string_view::npos ? feed : feed - at));
            if (feed == std::string_view::npos) break;
            at = feed + 1;
        }
    } else {
        arguments.push_back("f.c");
    }

    // The whole run twice: skipping the lines that cannot matter with the fast byte searches, and with every
    // line examined, the plain searches and small reads, so that block ends fall everywhere. Both must give
    // the same bytes.
    auto run = [&](bool skip, void (*before)() = nullptr, void (*after)() = nullptr) {
        Marks::Bytes::Use(skip ? Marks::Bytes::Kind_T::Fast : Marks::Bytes::Kind_T::Plain);
        Scrivel::Lines::Seam_T seam;
        seam.Skip = skip;
        if (!skip) seam.Block = 1 + size % 97;
        Scrivel::Lines::Set_Seam(seam);
        Scrivel::Start_Up();
        Marks::Output::Capture_T captured;
        Marks::Output::Capture(&captured);
        if (before != nullptr) before();
        for (std::string_view argument : arguments) {
            if (argument.starts_with('-')) {
                Scrivel::Process_Argument(argument);
                continue;
            }
            if (argument.empty()) {
                Scrivel::Process_Argument(argument);
                continue;
            }
            int pipe_fd = -1;
            Scrivel::Process_Argument(Prepare(argument, bytes, pipe_fd));
            if (pipe_fd >= 0) ::close(pipe_fd);
        }
        if (after != nullptr) after();
        Require(Marks::Output::Finish() == 0);
        Marks::Output::Capture(nullptr);
        for (const auto& path : Made) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        Made.clear();
        return captured;
    };
    Marks::Output::Capture_T captured = run(true);
    Marks::Output::Capture_T every = run(false);
    Require(every.Both == captured.Both && every.Out == captured.Out && every.Err == captured.Err);
#ifdef SCRIVEL_FUZZ_CHECK
    {
        const int form = static_cast<int>(size % 3);
        Check::Findings::Writer_T* writers[] = {Check::Text::Writer(), Check::Json::Writer(), Check::Sarif::Writer()};
        Check::Start_Up();
        Check::Mark_Checks::Start_Up();
        Check::Code_Checks::Start_Up();
        // Every other input without the checks of the code, which want every line: the lines passed in bulk
        // are then tried too.
        if (size / 3 % 2 == 1) {
            Check::Disable(Check::Find("target-in-comment"));
            Check::Disable(Check::Find("part-mismatch"));
        }
        Check::Findings::Start_Up(writers[form]);
        Check::Install();
        Marks::Output::Capture_T checked = run(true, Check::Findings::Start_Run, Check::Findings::Finish_Run);
        // With every line examined, every line reaches the line hook too: the lines passed in bulk above held
        // nothing that a check wants.
        Check::Findings::Start_Up(writers[form]);
        Marks::Output::Capture_T checked_every = run(false, Check::Findings::Start_Run, Check::Findings::Finish_Run);
        Require(checked_every.Out == checked.Out);
        Marks::Results::Set_Hooks(Marks::Results::Default_Hooks());
        Require(checked.Err.empty());
        std::size_t messages = static_cast<std::size_t>(std::count(captured.Err.begin(), captured.Err.end(), '\n'));
        std::size_t diagnostics = 0;
        if (form == 2) {
            nlohmann::json log = nlohmann::json::parse(checked.Out, nullptr, false);
            Require(!log.is_discarded());
            for (const auto& result : log["runs"][0]["results"]) diagnostics += result["ruleId"] == "scrivel-diagnostic";
        } else {
            For_Each_Line(checked.Out, [&](std::string_view line) {
                if (form == 1) {
                    nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
                    Require(object.is_object() && object["line"].get<std::int64_t>() >= 1 &&
                          object["column"].get<std::int64_t>() >= 1);
                    diagnostics += object["check"] == "scrivel-diagnostic";
                } else {
                    Require(line.ends_with("]") && (line.find(": warning: ") != std::string_view::npos ||
                                                  line.find(": error: ") != std::string_view::npos ||
                                                  line.find(": note: ") != std::string_view::npos));
                    diagnostics += line.ends_with(" [scrivel-diagnostic]");
                }
            });
        }
        Require(diagnostics == messages);
    }
#endif

    // A waiting mark at the end of a file takes the line after the last one.
    std::uint64_t most_line = std::uint64_t(std::count(bytes.begin(), bytes.end(), '\n')) + 2;
    For_Each_Line(captured.Out, [&](std::string_view line) { Check_Result(line, most_line); });
    For_Each_Line(captured.Err, [](std::string_view line) { Require(line.ends_with('.')); });
    Require(captured.Both.size() == captured.Out.size() + captured.Err.size());
    return 0;
}
