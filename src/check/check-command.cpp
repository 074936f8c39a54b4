// SPDX-License-Identifier: Apache-2.0
#include "check-command.hpp"

#include "check-checks.hpp"
#include "check-code-checks.hpp"
#include "check-findings.hpp"
#include "check-json.hpp"
#include "check-mark-checks.hpp"
#include "check-sarif.hpp"
#include "check-text.hpp"
#include "marks-output.hpp"
#include "scrivel-version.hpp"
#include "scrivel.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace Check::Command {

const std::string_view Usage =
    "Usage: scrivel-check [--format=text|json|sarif] [--disable=CHECK[,CHECK...]] [--files0-from=FILE]... "
    "[ARGUMENTS...]";

namespace {

// The run fails for want of what it needs, not for anything found in the files.
constexpr int Failure_Status = 2;

constexpr std::string_view Help_Text =
    "Checks the marks of source files: runs scrivel on ARGUMENTS (its options and file names, taken from\n"
    "left to right as scrivel takes them) and reports every mark scrivel misreads or misses, and every\n"
    "message of scrivel's, one finding a line as FILE:LINE:COLUMN: SEVERITY: MESSAGE [CHECK].\n"
    "\n"
    "  --format=FORMAT       text (the default), json (JSON Lines) or sarif (one SARIF 2.1.0 log)\n"
    "  --disable=CHECK,...   run without these checks\n"
    "  --files0-from=FILE    also check the files named in FILE, each name ended by a NUL byte\n"
    "                        (- reads standard input); read after ARGUMENTS, with their format choice\n"
    "  --list-checks         list the checks, their severity and what each finds\n"
    "  --help                print this help\n"
    "  --version             print the version\n"
    "\n"
    "Exit status: 0 when no finding has severity warning or error, 1 when one has, 2 when the run could\n"
    "not do its job. See scrivel-check(1).\n";

// The value after "name=" when arg is that option; none otherwise.
bool Value_Of(std::string_view arg, std::string_view name, std::string_view& value) {
    if (!arg.starts_with(name) || arg.size() <= name.size() || arg[name.size()] != '=') return false;
    value = arg.substr(name.size() + 1);
    return true;
}

void Put_Usage_Error(std::string_view error) {
    std::string line = "scrivel-check: ";
    line.append(error).append("\n").append(Usage).append("\n");
    Marks::Output::Put_Error_Line(line);
}

void Put_List() {
    std::string text;
    for (Check_Ref check : All()) {
        std::string_view name = check->Name();
        std::string_view severity = Severity_Word(check->Severity());
        text.append(name).append(name.size() < 20 ? 20 - name.size() : 1, ' ');
        text.append(severity).append(severity.size() < 9 ? 9 - severity.size() : 1, ' ');
        text.append(check->Description()).append("\n");
    }
    Marks::Output::Put(text);
}

Findings::Writer_T* Writer_For(Format_T format) {
    switch (format) {
    case Format_T::Text:
        return Text::Writer();
    case Format_T::Json:
        return Json::Writer();
    case Format_T::Sarif:
        return Sarif::Writer();
    }
    return Text::Writer();
}

// Opens every list before anything is read, so that a list that cannot be opened stops the run before it
// begins. "-" is standard input.
bool Open_Lists(const std::vector<std::string>& lists, std::vector<int>& fds) {
    for (const std::string& list : lists) {
        int fd = list == "-" ? STDIN_FILENO : ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            Put_Usage_Error("cannot open the list " + list + ": " + std::strerror(errno));
            return false;
        }
        fds.push_back(fd);
    }
    return true;
}

// Checks every file named in the list, as soon as its name is complete; a last name without its NUL counts
// too, an empty name is skipped. A read error is said, and fails the run.
void Check_Listed_Files(int fd, std::string_view list) {
    std::string name;
    char block[64 * 1024];
    for (;;) {
        // The findings so far go out before a read that may wait for a writer.
        Marks::Output::Flush();
        ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            std::string line = "scrivel-check: cannot read the list ";
            line.append(list).append(": ").append(std::strerror(errno)).append("\n");
            Marks::Output::Put_Error_Line(line);
            Marks::Output::Note_Failure();
            break;
        }
        if (got == 0) break;
        for (std::string_view bytes(block, static_cast<std::size_t>(got)); !bytes.empty();) {
            std::size_t end = bytes.find('\0');
            name.append(bytes.substr(0, end));
            if (end == std::string_view::npos) break;
            if (!name.empty()) Scrivel::Process_File(name);
            name.clear();
            bytes.remove_prefix(end + 1);
        }
    }
    if (!name.empty()) Scrivel::Process_File(name);
}

int Run_Checks(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    Options_T options = Parse(args);
    if (!options.Error.empty()) {
        Put_Usage_Error(options.Error);
        return Failure_Status;
    }
    if (options.Help) {
        Marks::Output::Put(std::string(Usage).append("\n").append(Help_Text));
        return 0;
    }
    if (options.Version) {
        Marks::Output::Put(std::string("scrivel-check ").append(Scrivel::Version).append("\n"));
        return 0;
    }
    if (options.List_Checks) {
        Put_List();
        return 0;
    }
    for (const std::string& name : options.Disabled) {
        Check_Ref check = Find(name);
        if (check == nullptr) {
            Put_Usage_Error("no check is named \"" + name + "\" (--list-checks lists them)");
            return Failure_Status;
        }
        Disable(check);
    }
    std::vector<int> lists;
    if (!Open_Lists(options.Lists, lists)) return Failure_Status;

    Findings::Start_Up(Writer_For(options.Format));
    Install();
    Findings::Start_Run();
    for (std::size_t i = options.First_Argument; i < args.size(); ++i) Scrivel::Process_Argument(args[i]);
    for (std::size_t i = 0; i < lists.size(); ++i) Check_Listed_Files(lists[i], options.Lists[i]);
    Findings::Finish_Run();
    return Findings::Failing() ? 1 : 0;
}

}  // namespace

Options_T Parse(std::span<const std::string_view> args) {
    Options_T options;
    std::size_t i = 0;
    for (; i < args.size() && args[i].starts_with("--"); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--help") {
            options.Help = true;
        } else if (arg == "--version") {
            options.Version = true;
        } else if (arg == "--list-checks") {
            options.List_Checks = true;
        } else if (Value_Of(arg, "--format", value)) {
            if (value == "text") {
                options.Format = Format_T::Text;
            } else if (value == "json") {
                options.Format = Format_T::Json;
            } else if (value == "sarif") {
                options.Format = Format_T::Sarif;
            } else {
                options.Error = "unknown format \"" + std::string(value) + "\" (text, json or sarif)";
            }
        } else if (Value_Of(arg, "--disable", value)) {
            for (std::size_t from = 0; from <= value.size();) {
                std::size_t comma = std::min(value.find(',', from), value.size());
                options.Disabled.emplace_back(value.substr(from, comma - from));
                from = comma + 1;
            }
        } else if (Value_Of(arg, "--files0-from", value)) {
            options.Lists.emplace_back(value);
        } else if (arg == "--format" || arg == "--disable" || arg == "--files0-from") {
            options.Error = std::string(arg) + " needs a value, as in " + std::string(arg) + "=...";
        } else {
            options.Error = "unknown option \"" + std::string(arg) + "\"";
        }
        if (!options.Error.empty()) break;
    }
    options.First_Argument = i;
    return options;
}

int Run(int argc, char** argv) {
    int status = 0;
    try {
        Scrivel::Start_Up();
        Marks::Output::Set_Failure_Status(Failure_Status);
        Check::Start_Up();
        Mark_Checks::Start_Up();
        Code_Checks::Start_Up();
        status = Run_Checks(argc, argv);
    } catch (const std::bad_alloc&) {
        // What was found so far still goes out, and the line that says why the run stopped.
        Marks::Output::Put_Out_Of_Memory();
    }
    int finished = Marks::Output::Finish();
    return finished != 0 ? finished : status;
}

}  // namespace Check::Command
