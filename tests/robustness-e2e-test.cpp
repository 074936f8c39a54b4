// SPDX-License-Identifier: Apache-2.0
// Robustness through the built binary: what a failed write on either stream does to the run and its exit
// status; faults of the run itself (a file-size limit, a signal, too few descriptors, too little memory, a
// FIFO without a writer, an input that is the output) and what each leaves on the streams; how the lines
// of the two streams go out; and input that no one means to give (any bytes, huge lines, pipes, odd names,
// files that change while they are read, a flood of marks), none of which may crash, hang, grow memory or
// lose a result.
#include "e2e.hpp"
#include "scrivel-lines.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;
using Harness::E2E_Case;

namespace {

const std::string C_Mark = "code;\n/**Mark here m */\n";
const std::string Cannot_Write = "Cannot write the results.\n";
const std::string Too_Long = "Source-file line is too long (over 2000 characters).";

// In place of a file descriptor: the child's stream is left closed, or is /dev/null.
constexpr int Closed = -1;
constexpr int Dev_Null = -2;

struct Child_T {
    int Status = -1;  // the exit status, or 128 + the signal that ended the child
    long Max_Rss_Kb = 0;
    bool Timed_Out = false;
};

// Limits set on the child before it runs scrivel (setrlimit resources and their values).
using Limits_T = std::vector<std::pair<int, rlim_t>>;

// The signals whose default action ends a process and that a process can catch, but for those of a fault
// in the program (SIGSEGV and the like) and SIGPIPE and SIGXFSZ, which scrivel ignores.
std::vector<int> Stop_Signals() {
    std::vector<int> signals{SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM, SIGTERM,
                             SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGPWR};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

// Starts scrivel in folder with in, out and err (file descriptors, or Closed) as its standard streams,
// under the limits, with every stop signal at its default action and none blocked, whatever the test
// inherited, but for those ignored. The environment is the test's, with the extra entries ("NAME=value")
// added.
pid_t Start_Child(const std::vector<std::string>& args, const std::string& folder, int in, int out, int err,
                  const Limits_T& limits = {}, std::vector<std::string> extra_environment = {},
                  const std::vector<int>& ignored = {}) {
    std::vector<std::string> words{Harness::Binary()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    for (auto& entry : extra_environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::vector<int> stop_signals = Stop_Signals();  // made before the fork: the child only asks
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        const int from[] = {in, out, err};
        for (int n = 0; n < 3; ++n) {
            if (from[n] == Closed) {
                ::close(n);
            } else if (from[n] != n && ::dup2(from[n], n) < 0) {
                ::_exit(126);
            }
        }
        for (int signal : stop_signals) std::signal(signal, SIG_DFL);
        for (int signal : ignored) std::signal(signal, SIG_IGN);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (auto [resource, value] : limits) {
            rlimit limit{value, value};
            if (::setrlimit(resource, &limit) != 0) ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for the child at most the given time, after which it is killed.
Child_T Wait_Child(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    Child_T child;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            child.Timed_Out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    child.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    child.Max_Rss_Kb = usage.ru_maxrss;
    return child;
}

// Runs scrivel and waits for it at most the given time.
Child_T Run_Child(const std::vector<std::string>& args, const std::string& folder, int in, int out, int err,
                  std::chrono::milliseconds limit = std::chrono::seconds(60), const Limits_T& limits = {}) {
    return Wait_Child(Start_Child(args, folder, in, out, err, limits), limit);
}

int Open_Null() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

std::string Slurp(const std::string& path) {
    std::string text;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char block[65536];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, block, sizeof block)) > 0;) text.append(block, std::size_t(n));
    if (fd >= 0) ::close(fd);
    return text;
}

// A run with standard output and standard error into files of a folder apart from the sources.
struct Captured_T {
    std::string Out;
    std::string Err;
    Child_T Child;
};
Captured_T Run_Captured(const std::vector<std::string>& args, const std::string& folder, int in = Dev_Null) {
    Harness::Temp_Dir streams;
    std::string out_path = streams.Path() + "/out", err_path = streams.Path() + "/err";
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int null = in == Dev_Null ? Open_Null() : Closed;
    Captured_T run;
    run.Child = Run_Child(args, folder, in == Dev_Null ? null : in, out, err);
    for (int fd : {out, err, null}) if (fd >= 0) ::close(fd);
    run.Out = Slurp(out_path);
    run.Err = Slurp(err_path);
    return run;
}

std::string Results(const std::string& name, const std::string& file, long first, long last,
                    const std::string& tail) {
    std::string text;
    for (long line = first; line <= last; ++line) text += name + "," + file + "," + std::to_string(line) + tail + "\n";
    return text;
}

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    while (times-- > 0) text += piece;
    return text;
}

// Where a standard stream of the run goes: a file, /dev/full, nowhere (closed), a pipe whose reader has gone.
enum class Target_T { File, Full, Closed, Gone };

}  // namespace

TEST(StreamFailures, ExitStatusAndWhatStillGetsOut) {
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        Target_T Out, Err;
        std::string Expected_Out;  // checked when Out is File
        std::string Expected_Err;  // checked when Err is File
        int Status;
    };
    const std::string a_results = "m,a.c,2,any,here\n";
    const std::string b_results = "m,b.c,2,any,here\n";
    const std::vector<Case> cases = {
        {"stdout on a full disk", {"a.c"}, Target_T::Full, Target_T::File, "", Cannot_Write, 1},
        {"messages produced before the failure shows stay",
         {"missing.c", "a.c", "gone.c", "b.c"}, Target_T::Full, Target_T::File, "",
         "missing.c:Cannot find this file.\ngone.c:Cannot find this file.\n" + Cannot_Write, 1},
        {"none comes after it", {"missing.c", "big.c", "gone.c"}, Target_T::Full, Target_T::File, "",
         "missing.c:Cannot find this file.\n" + Cannot_Write, 1},
        {"stdout on a full disk with no result to write loses nothing", {"missing.c", "dir"}, Target_T::Full,
         Target_T::File, "", "missing.c:Cannot find this file.\ndir:No format chosen.\n"
         "dir:Cannot read, perhaps not a text file.\n", 0},
        {"stdout closed", {"a.c", "b.c"}, Target_T::Closed, Target_T::File, "", Cannot_Write, 1},
        {"stdout closed with no result to write", {"missing.c"}, Target_T::Closed, Target_T::File, "",
         "missing.c:Cannot find this file.\n", 0},
        {"the reader of stdout has gone", {"a.c", "missing.c"}, Target_T::Gone, Target_T::File, "",
         "missing.c:Cannot find this file.\n", 1},
        {"the reader of stdout has gone before a message", {"big.c", "missing.c"}, Target_T::Gone,
         Target_T::File, "", "", 1},
        {"stderr on a full disk: every result still written", {"missing.c", "a.c", "dir", "b.c"},
         Target_T::File, Target_T::Full, a_results + b_results, "", 1},
        {"stderr closed: every result still written", {"a.c", "missing.c", "b.c"}, Target_T::File,
         Target_T::Closed, a_results + b_results, "", 1},
        {"the reader of stderr has gone: every result still written", {"missing.c", "a.c", "dir", "b.c"},
         Target_T::File, Target_T::Gone, a_results + b_results, "", 1},
        {"stderr on a full disk with nothing to say", {"a.c", "b.c"}, Target_T::File, Target_T::Full,
         a_results + b_results, "", 0},
        {"both on a full disk", {"missing.c", "a.c"}, Target_T::Full, Target_T::Full, "", "", 1},
        {"stdout gone, stderr full", {"a.c"}, Target_T::Gone, Target_T::Full, "", "", 1},
    };
    Harness::Temp_Dir sources;
    sources.Write("a.c", C_Mark);
    sources.Write("b.c", C_Mark);
    // More results than the output buffer holds: standard output fails while the file is read.
    sources.Write("big.c", Repeat("/**Mark here m */\n", 10000));
    ::mkdir((sources.Path() + "/dir").c_str(), 0755);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Harness::Temp_Dir streams;
        std::vector<int> to_close;
        auto open_target = [&](Target_T target, const std::string& name) {
            int fd = Closed;
            switch (target) {
            case Target_T::File:
                fd = ::open((streams.Path() + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                break;
            case Target_T::Full:
                fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
                break;
            case Target_T::Closed:
                break;
            case Target_T::Gone: {
                int ends[2];
                EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
                ::close(ends[0]);
                fd = ends[1];
                break;
            }
            }
            if (fd >= 0) to_close.push_back(fd);
            return fd;
        };
        int out = open_target(c.Out, "out"), err = open_target(c.Err, "err"), null = Open_Null();
        Child_T child = Run_Child(c.Args, sources.Path(), null, out, err);
        for (int fd : to_close) ::close(fd);
        ::close(null);
        EXPECT_FALSE(child.Timed_Out);
        EXPECT_EQ(child.Status, c.Status);
        if (c.Out == Target_T::File) {
            EXPECT_EQ(Slurp(streams.Path() + "/out"), c.Expected_Out);
        }
        if (c.Err == Target_T::File) {
            EXPECT_EQ(Slurp(streams.Path() + "/err"), c.Expected_Err);
        }
    }
}

// Like scrivel big.c | head -1: once the reader has what it wants the run ends at once, quietly.
TEST(StreamFailures, ReaderThatStopsEarlyEndsTheRunQuietly) {
    Harness::Temp_Dir sources;
    sources.Write("big.c", Repeat("/**Mark here m */\n", 400000));
    Harness::Temp_Dir streams;
    std::string err_path = streams.Path() + "/err";
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    int null = Open_Null();
    std::string first_line;
    std::thread head([&] {
        char c;
        while (::read(ends[0], &c, 1) == 1 && c != '\n') first_line += c;
        ::close(ends[0]);
    });
    Child_T child = Run_Child({"big.c"}, sources.Path(), null, ends[1], err, std::chrono::seconds(20));
    ::close(ends[1]);
    head.join();
    ::close(err);
    ::close(null);
    EXPECT_FALSE(child.Timed_Out);
    EXPECT_EQ(first_line, "m,big.c,1,any,here");
    EXPECT_EQ(child.Status, 1);
    EXPECT_EQ(Slurp(err_path), "");
}

// Standard output may be a non-blocking pipe (inherited from a build tool): a slow reader still gets every
// byte.
TEST(StreamFailures, NonBlockingStandardOutputLosesNothing) {
    Harness::Temp_Dir sources;
    sources.Write("f.c", Repeat("/**Mark here m */\n", 100000));
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    std::string got;
    std::thread reader([&] {
        char block[8192];
        for (ssize_t n; (n = ::read(ends[0], block, sizeof block)) > 0;) {
            got.append(block, std::size_t(n));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::close(ends[0]);
    });
    int null = Open_Null();
    int err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    Child_T child = Run_Child({"f.c"}, sources.Path(), null, ends[1], err);
    ::close(ends[1]);
    reader.join();
    ::close(null);
    ::close(err);
    EXPECT_FALSE(child.Timed_Out);
    EXPECT_EQ(child.Status, 0);
    EXPECT_TRUE(got == Results("m", "f.c", 1, 100000, ",any,here")) << "got " << got.size() << " bytes";
}

TEST(HostileInput, AnyBytes) {
    std::string all_bytes;
    for (int b = 0; b < 256; ++b) {
        if (b != '\n' && b != '\f') all_bytes += char(b);
    }
    auto c = [](const char* name, std::string bytes, Harness::Transcript expected) {
        return E2E_Case{name, {"f.c"}, {{"f.c", std::move(bytes)}}, std::move(expected)};
    };
    Harness::Run_Cases({
        c("NUL bytes are ordinary characters, also in a name", "a\0;\n/**Mark here a\0b */\n"s,
          {"O:a\0b,f.c,2,any,here"s}),
        c("bytes 0xFF and 0xFE", "\xff\xfe\n/**Mark here \xff */\n", {"O:\xff,f.c,2,any,here"}),
        c("every byte value on one line, then a mark", all_bytes + "\n/**Mark above m */\n",
          {"O:m,f.c,1,any,above"}),
        c("a lone CR ends no line", "/**Mark below m */\rx;\r/**Mark here n */\r",
          {"E:f.c:1:No markable line for 1 pending \"below\" marks.", "O:m,f.c,2,any,below"}),
        c("no line feed at all", "/**Mark here m */", {"O:m,f.c,1,any,here"}),
        c("nothing but NUL bytes", std::string(4500, '\0'), {"E:f.c:" + Too_Long, "E:f.c:" + Too_Long}),
    });
}

// A huge line and a flood of "below" marks: exact output, and memory that stays what a small file needs.
TEST(HostileInput, HugeInputKeepsMemoryBounded) {
    struct Case {
        const char* Name;
        std::string Bytes;
        std::string Expected_Out;
        std::string Expected_Err;
    };
    const std::size_t line_size = 50u << 20;
    const std::string too_many = "f.c:101:Too many \"below\" marks (over 100) before the next markable line.\n";
    const std::vector<Case> cases = {
        {"a 50 MB line", std::string(line_size, 'x') + "\n/**Mark here m */\n", "m,f.c,2,any,here\n",
         Repeat("f.c:" + Too_Long + "\n", (line_size - 1) / 2000)},
        {"1,000,000 below marks before a markable line", Repeat("/**Mark below m */\n", 1000000) + "x;\n",
         Repeat("m,f.c,1000001,any,below\n", 100), too_many},
    };
    Harness::Temp_Dir sources;
    sources.Write("small.c", C_Mark);
    Captured_T small = Run_Captured({"small.c"}, sources.Path());
    ASSERT_EQ(small.Child.Status, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        sources.Write("f.c", c.Bytes);
        Captured_T run = Run_Captured({"f.c"}, sources.Path());
        EXPECT_FALSE(run.Child.Timed_Out);
        EXPECT_EQ(run.Child.Status, 0);
        EXPECT_TRUE(run.Out == c.Expected_Out) << run.Out.substr(0, 200);
        EXPECT_TRUE(run.Err == c.Expected_Err) << run.Err.size() << " bytes on stderr, " << c.Expected_Err.size()
                                               << " expected; begins " << run.Err.substr(0, 200);
        EXPECT_LT(run.Child.Max_Rss_Kb - small.Child.Max_Rss_Kb, 16 * 1024)
            << "peak memory " << run.Child.Max_Rss_Kb << " KB, for a small file " << small.Child.Max_Rss_Kb << " KB";
    }
}

// One line of 64 MiB without a line feed costs about what the same bytes in lines of 2001 characters cost
// (one diagnostic each), not a search of the rest of the block for every piece of 2000 dropped; also when
// every byte is the one the tag is looked for by. The fastest of three runs of each is compared.
TEST(HostileInput, GiantLineCostsWhatItsBytesCostInLines) {
    const std::size_t line = 2001, size = (64u << 20) / (line + 1) * (line + 1);
    Harness::Temp_Dir sources;
    for (char fill : {'x', '*'}) {
        SCOPED_TRACE(std::string("every byte ") + fill);
        sources.Write("giant.c", std::string(size, fill));
        sources.Write("lines.c", Repeat(std::string(line, fill) + "\n", size / (line + 1)));
        auto fastest = [&](const std::string& file, const std::string& expected_err) {
            auto best = std::chrono::steady_clock::duration::max();
            for (int run = 0; run < 3; ++run) {
                auto start = std::chrono::steady_clock::now();
                Captured_T got = Run_Captured({file}, sources.Path());
                best = std::min(best, std::chrono::steady_clock::now() - start);
                EXPECT_EQ(got.Child.Status, 0);
                EXPECT_EQ(got.Out, "");
                EXPECT_TRUE(got.Err == expected_err) << got.Err.size() << " bytes on stderr, " << expected_err.size()
                                                     << " expected";
            }
            return std::chrono::duration_cast<std::chrono::milliseconds>(best);
        };
        auto giant = fastest("giant.c", Repeat("giant.c:" + Too_Long + "\n", (size - 1) / 2000));
        // Each drop is said of the line before, the last one that reached the scanner.
        std::string lines_err = "lines.c:" + Too_Long + "\n";
        for (std::size_t n = 1; n < size / (line + 1); ++n) lines_err += "lines.c:" + std::to_string(n) + ":" + Too_Long + "\n";
        auto lines = fastest("lines.c", lines_err);
        EXPECT_LE(giant, 2 * lines + std::chrono::milliseconds(30))
            << "giant line " << giant.count() << " ms, the same bytes in lines " << lines.count() << " ms";
    }
}

// A form feed after a line feed restarts the numbering only in a plain file; through a FIFO or a pipe
// named as /dev/stdin it is an ordinary character.
TEST(HostileInput, PipesAndFifosHaveNoPageBreaks) {
    const std::string bytes = "a;\n\fb;\n/**Mark here m */\n";
    Harness::Temp_Dir sources;
    sources.Write("plain.c", bytes);

    Captured_T plain = Run_Captured({"plain.c"}, sources.Path());
    EXPECT_EQ(plain.Out, "m,plain.c,2,any,here\n");

    // A FIFO, fed in two writes that split the line feed from its form feed.
    std::string fifo = sources.Path() + "/fifo.c";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::thread writer([&] {
        int fd = -1;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, 0);
        EXPECT_EQ(::write(fd, bytes.data(), 3), 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(::write(fd, bytes.data() + 3, bytes.size() - 3), ssize_t(bytes.size() - 3));
        ::close(fd);
    });
    Captured_T through_fifo = Run_Captured({"fifo.c"}, sources.Path());
    writer.join();
    EXPECT_EQ(through_fifo.Out, "m,fifo.c,3,any,here\n");
    EXPECT_EQ(through_fifo.Err, "");

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(ends[1]);
    Captured_T through_pipe = Run_Captured({"-c", "/dev/stdin"}, sources.Path(), ends[0]);
    ::close(ends[0]);
    EXPECT_EQ(through_pipe.Out, "m,/dev/stdin,3,any,here\n");

    // /dev/stdin that is a plain file is read as one.
    int file = ::open((sources.Path() + "/plain.c").c_str(), O_RDONLY | O_CLOEXEC);
    Captured_T through_file = Run_Captured({"-c", "/dev/stdin"}, sources.Path(), file);
    ::close(file);
    EXPECT_EQ(through_file.Out, "m,/dev/stdin,2,any,here\n");
    for (const auto* run : {&plain, &through_fifo, &through_pipe, &through_file}) EXPECT_EQ(run->Child.Status, 0);
}

// Names with a blank or a leading "./-" are in Driver.CommandLine; these need quoting in a result and never
// in a diagnostic.
TEST(HostileInput, FileNamesThatNeedQuoting) {
    const std::string above = "/**Mark above m */\n";
    const std::string none_above = ":1:No markable line above this line.";
    Harness::Run_Cases({
        {"a comma", {"a,b.c"}, {{"a,b.c", above}}, {"E:a,b.c" + none_above, "O:m,\"a,b.c\",1,any,above"}},
        {"a quote", {"q\"x.c"}, {{"q\"x.c", above}}, {"E:q\"x.c" + none_above, "O:m,\"q\"\"x.c\",1,any,above"}},
        {"a blank, a comma and a colon", {"a b,c:d.c"}, {{"a b,c:d.c", above}},
         {"E:a b,c:d.c" + none_above, "O:m,\"a b,c:d.c\",1,any,above"}},
        {"a leading quote is a file name, never a quoted field", {"\"q.c"}, {{"\"q.c", above}},
         {"E:\"q.c" + none_above, "O:m,\"\"\"q.c\",1,any,above"}},
        {"a line feed is quoted, so the record spans two lines", {"a\nb.c"}, {{"a\nb.c", above}},
         {"E:a", "E:b.c" + none_above, "O:m,\"a", "O:b.c\",1,any,above"}},
        {"missing files are named as given", {"x,\"y.c", "./-z,.c"}, {},
         {"E:x,\"y.c:Cannot find this file.", "E:./-z,.c:Cannot find this file."}},
    });
}

// A plain file that grows or shrinks while it is read: what was read counts, and reading goes on to the
// file's new end. The run is held inside its first block by a full output pipe while the file changes.
TEST(HostileInput, FileThatChangesWhileItIsRead) {
    const std::string line = "/**Mark here m */              \n";
    ASSERT_EQ(line.size(), 32u);
    const long per_block = long(Scrivel::Lines::Block_Size / line.size());
    // A long name makes the results of one block far more than a pipe and an output buffer hold.
    const std::string name = std::string(200, 'n') + ".c";
    struct Case {
        const char* Name;
        long Lines_Before;
        long Lines_After;  // the file is cut or extended to this many lines while the run waits
    };
    const Case cases[] = {
        {"grows at a block's end", per_block, 2 * per_block},
        {"grows inside a block", 3 * per_block / 2, 3 * per_block},
        {"shrinks below what was read", 2 * per_block, 0},
        {"shrinks inside the unread part", 3 * per_block, 3 * per_block / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Harness::Temp_Dir sources;
        std::string path = sources.Write(name, Repeat(line, std::size_t(c.Lines_Before)));
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
        int pipe_size = ::fcntl(ends[1], F_GETPIPE_SZ);
        int null = Open_Null();
        int err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        Child_T child;
        std::thread run([&] { child = Run_Child({name}, sources.Path(), null, ends[1], err); });

        // Once the pipe is full, the first block has been read and the run cannot get past it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int queued = 0; queued < pipe_size && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::ioctl(ends[0], FIONREAD, &queued);
        }
        if (c.Lines_After > c.Lines_Before) {
            int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            std::string more = Repeat(line, std::size_t(c.Lines_After - c.Lines_Before));
            EXPECT_EQ(::write(fd, more.data(), more.size()), ssize_t(more.size()));
            ::close(fd);
        } else {
            EXPECT_EQ(::truncate(path.c_str(), off_t(c.Lines_After) * off_t(line.size())), 0);
        }
        std::string got;
        char block[65536];
        // The child's copy of the write end keeps the pipe open until it ends; ours goes now.
        ::close(ends[1]);
        for (ssize_t n; (n = ::read(ends[0], block, sizeof block)) > 0;) got.append(block, std::size_t(n));
        run.join();
        ::close(ends[0]);
        ::close(null);
        ::close(err);
        long expected_lines = std::max(per_block, c.Lines_After);
        EXPECT_FALSE(child.Timed_Out);
        EXPECT_EQ(child.Status, 0);
        EXPECT_TRUE(got == Results("m", name, 1, expected_lines, ",any,here"))
            << got.size() << " bytes of results, last: " << got.substr(got.size() > 300 ? got.size() - 300 : 0);
    }
}

// A thousand mark names on one line, and a thousand file names on one command line.
TEST(HostileInput, AThousandNames) {
    std::string names, below, results, below_results;
    for (int i = 0; i < 1000; ++i) {
        std::string name(1, char('a' + i % 26));
        names += (i == 0 ? "" : " ") + name;
        results += name + ",t.txt,1,any,any\n";
        if (i < 990) below += " " + name;
        if (i < 100) below_results += name + ",f.c,2,any,below\n";
    }
    Harness::Transcript many_names, many_below{"E:f.c:1:Too many \"below\" marks (over 100) before the next markable line."};
    for (std::size_t at = 0, next; (next = results.find('\n', at)) != std::string::npos; at = next + 1) {
        many_names.push_back("O:" + results.substr(at, next - at));
    }
    for (std::size_t at = 0, next; (next = below_results.find('\n', at)) != std::string::npos; at = next + 1) {
        many_below.push_back("O:" + below_results.substr(at, next - at));
    }
    ASSERT_EQ(("#" + names).size(), 2000u);

    E2E_Case many_files{"a thousand file names, every seventh missing", {}, {}, {}};
    for (int i = 0; i < 1000; ++i) {
        std::string file = "f" + std::to_string(i) + ".c";
        many_files.Args.push_back(file);
        if (i % 7 == 3) {
            many_files.Expected.push_back("E:" + file + ":Cannot find this file.");
        } else {
            many_files.Files.push_back({file, C_Mark});
            many_files.Expected.push_back("O:m," + file + ",2,any,here");
        }
    }
    Harness::Run_Cases({
        {"a thousand names filling a line of 2000 characters", {"-com=#", "-pre=#", "t.txt"},
         {{"t.txt", "#" + names + "\n"}}, many_names},
        {"990 below names on one line", {"f.c"}, {{"f.c", "/**Mark below" + below + " */\nx;\n"}}, many_below},
        many_files,
    });
}

namespace {

// The longest beginning of text made of whole lines that holds at most limit bytes.
std::string Whole_Lines_Within(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t feed = limit == 0 ? std::string::npos : text.rfind('\n', limit - 1);
    return feed == std::string::npos ? std::string() : text.substr(0, feed + 1);
}

int Open_Output(const std::string& path, int flags = O_TRUNC) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
}

// Waits at most five seconds for a line on fd and returns it with its line feed, or what came before the
// wait ran out.
std::string Read_Line_Within(int fd, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (line.empty() || line.back() != '\n') {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wanted{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wanted, 1, int(left.count())) <= 0) break;
        char c;
        if (::read(fd, &c, 1) != 1) break;
        line += c;
    }
    return line;
}

std::string Read_To_End(int fd) {
    std::string text;
    char block[65536];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) text.append(block, std::size_t(n));
    return text;
}

}  // namespace

// Under a file-size limit (ulimit -f) a write fails (EFBIG) instead of ending the process, and a plain file
// is taken back to the end of its last whole line, never before what it held when the run began; a later
// write lands right after that line. Bytes the run wrote over the file's own (1<>) are not taken back.
TEST(RunFaults, FileSizeLimitLeavesWholeLines) {
    const std::size_t limit = 4000;
    const std::string results = Results("m", "r.c", 1, 400, ",any,here");
    // Three diagnostics and one result a line, so that standard error reaches the limit long before
    // standard output.
    std::string overrides, override_results, override_errors;
    for (long n = 1; n <= 60; ++n) {
        overrides += "/**Mark here here here here m */\n";
        override_results += "m,o.c," + std::to_string(n) + ",any,here\n";
        override_errors += Repeat("o.c:" + std::to_string(n) + ":\"here\" overrides earlier position keyword.\n", 3);
    }
    ASSERT_LT(override_results.size(), limit);
    // A diagnostic and a result a line, in one file.
    std::string together;
    for (long n = 1; n <= 300; ++n) {
        together += "a.c:" + std::to_string(n) + ":No markable line above this line.\nm,a.c," + std::to_string(n) +
                    ",any,above\n";
    }
    std::string one_file = Whole_Lines_Within(together, limit);
    if (one_file.size() + Cannot_Write.size() <= limit) one_file += Cannot_Write;
    // A limit inside the diagnostic of line 150 that leaves room for "Cannot write the results." after the
    // line before it, once the cut line is taken back.
    const std::string before_150 = together.substr(0, together.find("a.c:150:"));
    const std::size_t roomy = before_150.size() + Cannot_Write.size() + 4;
    ASSERT_GT(together.find('\n', before_150.size()) + 1, roomy);
    // A file longer than the limit that the run writes into from its start (1<>): what the run wrote over
    // stays, cut line and all, and so do the bytes after it.
    std::string kept;
    for (int n = 1; n <= 2000; ++n) kept += "kept line " + std::to_string(100000 + n).substr(1) + " of an earlier file\n";

    enum class Open_T { Truncate, Append, Read_Write };
    enum class Err_T { Apart, Same_Descriptor, Opened_Twice };
    struct Case {
        const char* Name;
        std::string Source;
        std::string Earlier;  // what standard output's file holds before the run
        Open_T Open;
        Err_T Err;            // standard error: a file of its own, or standard output's file (2>&1, 2>F)
        std::size_t Limit;
        std::string Expected_Out;
        std::string Expected_Err;
    };
    const std::string earlier_full = Repeat("earlier\n", 499);  // 3992 bytes: no result line fits
    const std::string earlier_some = Repeat("earlier\n", 495);  // 3960 bytes: two fit
    const Case cases[] = {
        {"standard output over the limit", "r.c", "", Open_T::Truncate, Err_T::Apart, limit,
         Whole_Lines_Within(results, limit), Cannot_Write},
        {"standard error over the limit: every result still written", "o.c", "", Open_T::Truncate, Err_T::Apart,
         limit, override_results, Whole_Lines_Within(override_errors, limit)},
        {"appending, no line of this run fits", "r.c", earlier_full, Open_T::Append, Err_T::Apart, limit,
         earlier_full, Cannot_Write},
        {"appending, the lines that fit", "r.c", earlier_some, Open_T::Append, Err_T::Apart, limit,
         earlier_some + Whole_Lines_Within(results, limit - earlier_some.size()), Cannot_Write},
        {"both streams in one file", "a.c", "", Open_T::Truncate, Err_T::Same_Descriptor, limit, one_file, ""},
        {"both streams in one file, the message right after the last whole line", "a.c", "", Open_T::Truncate,
         Err_T::Same_Descriptor, roomy, before_150 + Cannot_Write, ""},
        {"one file opened twice (>F 2>F): the message after the lines, not over them", "a.c", "",
         Open_T::Truncate, Err_T::Opened_Twice, roomy, before_150 + Cannot_Write, ""},
        {"one file opened twice, no room for the message", "a.c", "", Open_T::Truncate, Err_T::Opened_Twice,
         limit, one_file, ""},
        {"read-write over a longer file: its bytes after the run's writes stay", "r.c", kept,
         Open_T::Read_Write, Err_T::Apart, limit, results.substr(0, limit) + kept.substr(limit), Cannot_Write},
        {"read-write over a shorter file: the run's own bytes past its end are taken back", "r.c",
         Repeat("earlier\n", 100), Open_T::Read_Write, Err_T::Apart, limit, Whole_Lines_Within(results, limit),
         Cannot_Write},
    };
    Harness::Temp_Dir sources;
    sources.Write("r.c", Repeat("/**Mark here m */\n", 400));
    sources.Write("o.c", overrides);
    sources.Write("a.c", Repeat("/**Mark above m */\n", 300));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Harness::Temp_Dir streams;
        std::string out_path = streams.Write("out", c.Earlier), err_path = streams.Path() + "/err";
        int out = c.Open == Open_T::Read_Write
                      ? ::open(out_path.c_str(), O_RDWR | O_CLOEXEC)
                      : Open_Output(out_path, c.Open == Open_T::Append ? O_APPEND : O_TRUNC);
        int err = c.Err == Err_T::Same_Descriptor ? out : Open_Output(c.Err == Err_T::Opened_Twice ? out_path : err_path);
        int null = Open_Null();
        Child_T child = Run_Child({c.Source}, sources.Path(), null, out, err, std::chrono::seconds(20),
                                  {{RLIMIT_FSIZE, c.Limit}});
        for (int fd : {out, err, null}) ::close(fd);
        EXPECT_EQ(child.Status, 1);
        EXPECT_EQ(Slurp(out_path), c.Expected_Out);
        if (c.Err == Err_T::Apart) {
            EXPECT_EQ(Slurp(err_path), c.Expected_Err);
        }
    }
}

// A stop signal (SIGHUP, SIGINT, SIGTERM, SIGUSR1, ...) while results go into a file: the write under way
// is finished, so the file ends after a whole line, and then the run ends as the signal's default action
// ends it. A long file name makes the run spend most of its time in writes, where the signal lands.
TEST(RunFaults, StopSignalNeverCutsALineInAFile) {
    const long count = 400000;
    const std::string name = std::string(150, 'n') + ".c";
    Harness::Temp_Dir sources;
    sources.Write(name, Repeat("/**Mark here m */\n", std::size_t(count)));
    int null = Open_Null();
    int err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The named ones, and the first and last of the real-time ones.
    std::vector<int> signals;
    for (int signal : Stop_Signals()) {
        if (signal < SIGRTMIN || signal == SIGRTMIN || signal == SIGRTMAX) signals.push_back(signal);
    }
    const int rounds = 3 * int(signals.size());
    for (int round = 0; round < rounds; ++round) {
        int signal = signals[std::size_t(round) % signals.size()];
        SCOPED_TRACE("round " + std::to_string(round) + ", signal " + std::to_string(signal));
        Harness::Temp_Dir streams;
        std::string out_path = streams.Path() + "/out";
        int out = Open_Output(out_path);
        // No core file for the signals whose default action writes one (SIGQUIT, SIGXCPU).
        pid_t pid = Start_Child({name}, sources.Path(), null, out, err, {{RLIMIT_CORE, 0}});
        // Spread over the run, which takes longer than the last of these.
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + round * 16 / rounds));
        ::kill(pid, signal);
        Child_T child = Wait_Child(pid, std::chrono::seconds(20));
        ::close(out);
        std::string got = Slurp(out_path);
        EXPECT_EQ(child.Status, 128 + signal);
        EXPECT_TRUE(got.empty() || got.back() == '\n') << got.size() << " bytes, ending "
                                                       << got.substr(got.size() > 40 ? got.size() - 40 : 0);
        // Every line the result of the line with its number.
        std::size_t at = 0;
        for (long line = 1; at < got.size(); ++line) {
            std::string expected = "m," + name + "," + std::to_string(line) + ",any,here\n";
            if (got.compare(at, expected.size(), expected) != 0) {
                ADD_FAILURE() << "not the result of line " << line << " at byte " << at;
                break;
            }
            at += expected.size();
        }
    }
    ::close(null);
    ::close(err);
}

// A run that waits (for a FIFO's writer, on a silent pipe, for a reader that does not read) ends at once on
// the first SIGINT or SIGTERM. What came before the wait is out by then.
TEST(RunFaults, StopSignalEndsAWaitAtOnce) {
    Harness::Temp_Dir sources;
    sources.Write("a.c", "/**Mark here a1 */\n");
    sources.Write("big.c", Repeat("/**Mark here m */\n", 100000));
    ASSERT_EQ(::mkfifo((sources.Path() + "/fifo.c").c_str(), 0644), 0);
    enum class Wait_T { Fifo_Writer, Silent_Pipe, Reader_That_Does_Not_Read };
    struct Case {
        const char* Name;
        Wait_T Wait;
        std::vector<std::string> Args;
        int Signal;
        std::string Out_Before;  // on standard output while the run waits
    };
    const Case cases[] = {
        {"a FIFO that never gets a writer", Wait_T::Fifo_Writer, {"a.c", "fifo.c"}, SIGTERM, "a1,a.c,1,any,here\n"},
        {"the same, SIGINT", Wait_T::Fifo_Writer, {"a.c", "fifo.c"}, SIGINT, "a1,a.c,1,any,here\n"},
        {"a pipe that stays silent", Wait_T::Silent_Pipe, {"a.c", "-c", "/dev/stdin"}, SIGINT,
         "a1,a.c,1,any,here\n"},
        {"a reader that does not read", Wait_T::Reader_That_Does_Not_Read, {"big.c"}, SIGTERM, ""},
        {"a FIFO that never gets a writer, SIGHUP", Wait_T::Fifo_Writer, {"a.c", "fifo.c"}, SIGHUP,
         "a1,a.c,1,any,here\n"},
        {"a pipe that stays silent, SIGUSR1", Wait_T::Silent_Pipe, {"a.c", "-c", "/dev/stdin"}, SIGUSR1,
         "a1,a.c,1,any,here\n"},
        {"a reader that does not read, SIGALRM", Wait_T::Reader_That_Does_Not_Read, {"big.c"}, SIGALRM, ""},
        {"a FIFO that never gets a writer, the last real-time signal", Wait_T::Fifo_Writer, {"a.c", "fifo.c"},
         SIGRTMAX, "a1,a.c,1,any,here\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Harness::Temp_Dir streams;
        std::string out_path = streams.Path() + "/out";
        int in = Open_Null(), out = -1, pipe_ends[2] = {-1, -1};
        if (c.Wait == Wait_T::Silent_Pipe || c.Wait == Wait_T::Reader_That_Does_Not_Read) {
            ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
        }
        if (c.Wait == Wait_T::Silent_Pipe) {
            ::close(in);
            in = pipe_ends[0];
        }
        out = c.Wait == Wait_T::Reader_That_Does_Not_Read ? pipe_ends[1] : Open_Output(out_path);
        int err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        pid_t pid = Start_Child(c.Args, sources.Path(), in, out, err);
        if (c.Wait != Wait_T::Reader_That_Does_Not_Read) {
            // What came before the wait goes out before it: the run is then waiting, or about to.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (Slurp(out_path) != c.Out_Before && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_EQ(Slurp(out_path), c.Out_Before);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the run did not wait";
        auto sent = std::chrono::steady_clock::now();
        ::kill(pid, c.Signal);
        Child_T child = Wait_Child(pid, std::chrono::seconds(5));
        EXPECT_FALSE(child.Timed_Out);
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
        EXPECT_EQ(child.Status, 128 + c.Signal);
        for (int fd : {in, out, err, pipe_ends[0], pipe_ends[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }
}

// Every stop signal is caught, so that none can cut a line in a file (which a signal does only now and
// then); one that was ignored when the run began (nohup, a background job) stays ignored. The dispositions
// are read from /proc while the run waits for a FIFO's writer.
TEST(RunFaults, EveryStopSignalIsCaughtButAnIgnoredOneStaysIgnored) {
    Harness::Temp_Dir sources;
    sources.Write("a.c", "/**Mark here a1 */\n");
    ASSERT_EQ(::mkfifo((sources.Path() + "/fifo.c").c_str(), 0644), 0);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    int null = Open_Null();
    int err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const std::vector<int> ignored{SIGHUP, SIGUSR2};
    pid_t pid = Start_Child({"a.c", "fifo.c"}, sources.Path(), null, ends[1], err, {}, {}, ignored);
    ::close(ends[1]);
    // The result of a.c is out once the run waits for the FIFO.
    EXPECT_EQ(Read_Line_Within(ends[0]), "a1,a.c,1,any,here\n");
    auto mask = [&](const std::string& field) {
        std::string status = Slurp("/proc/" + std::to_string(pid) + "/status");
        std::size_t at = status.find("\n" + field + ":\t");
        return at == std::string::npos ? 0ull : std::stoull(status.substr(at + field.size() + 3, 16), nullptr, 16);
    };
    unsigned long long caught = mask("SigCgt"), ignoring = mask("SigIgn");
    for (int signal : Stop_Signals()) {
        bool was_ignored = std::find(ignored.begin(), ignored.end(), signal) != ignored.end();
        unsigned long long bit = 1ull << (signal - 1);
        EXPECT_EQ((caught & bit) != 0, !was_ignored) << "signal " << signal << " caught";
        EXPECT_EQ((ignoring & bit) != 0, was_ignored) << "signal " << signal << " ignored";
    }
    ::kill(pid, SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "an ignored SIGHUP ended the run";
    ::kill(pid, SIGUSR1);
    Child_T child = Wait_Child(pid, std::chrono::seconds(5));
    EXPECT_EQ(child.Status, 128 + SIGUSR1);
    for (int fd : {ends[0], null, err}) ::close(fd);
}

// A FIFO whose writer waits for what the run has found so far: the result reaches it before the run waits
// for the writer, and the FIFO is then read as any pipe. A writer that comes and goes gives an empty file.
TEST(FifoInput, ResultsGoOutBeforeTheRunWaitsForAWriter) {
    Harness::Temp_Dir sources;
    sources.Write("a.c", "/**Mark here a1 */\n");
    std::string fifo = sources.Path() + "/in.c";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    int null = Open_Null();
    int err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = Start_Child({"a.c", "in.c"}, sources.Path(), null, ends[1], err);
    ::close(ends[1]);
    std::string first = Read_Line_Within(ends[0]);
    EXPECT_EQ(first, "a1,a.c,1,any,here\n");
    if (first == "a1,a.c,1,any,here\n") {
        int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        std::string mark = "/**Mark here z */\n";
        EXPECT_EQ(::write(writer, mark.data(), mark.size()), ssize_t(mark.size()));
        ::close(writer);
    }
    EXPECT_EQ(Read_Line_Within(ends[0]), "z,in.c,1,any,here\n");
    Child_T child = Wait_Child(pid, std::chrono::seconds(5));
    EXPECT_EQ(Read_To_End(ends[0]), "");
    EXPECT_FALSE(child.Timed_Out);
    EXPECT_EQ(child.Status, 0);
    ::close(ends[0]);

    // A writer that opens the FIFO and closes it without a byte.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::close(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
    });
    Captured_T run = Run_Captured({"in.c", "a.c"}, sources.Path());
    writer.join();
    EXPECT_EQ(run.Out, "a1,a.c,1,any,here\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Child.Status, 0);
    ::close(null);
    ::close(err);
}

// A pipe that has given a mark line and then waits: the result is out while the run waits for the rest.
TEST(FifoInput, ResultsGoOutWhileAReadOfAPipeWaits) {
    Harness::Temp_Dir sources;
    int in[2], out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    int err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = Start_Child({"-c", "/dev/stdin"}, sources.Path(), in[0], out[1], err);
    ::close(in[0]);
    ::close(out[1]);
    const std::string mark = "/**Mark here a */\n", more = "x;\n";
    EXPECT_EQ(::write(in[1], mark.data(), mark.size()), ssize_t(mark.size()));
    EXPECT_EQ(Read_Line_Within(out[0]), "a,/dev/stdin,1,any,here\n");
    EXPECT_EQ(::write(in[1], more.data(), more.size()), ssize_t(more.size()));
    ::close(in[1]);
    Child_T child = Wait_Child(pid, std::chrono::seconds(5));
    EXPECT_EQ(Read_To_End(out[0]), "");
    EXPECT_EQ(child.Status, 0);
    ::close(out[0]);
    ::close(err);
}

// Too few file descriptors is the run's failure, not the file's: the line stays, the status is 1, and a
// missing file is still one that cannot be found. The limit
// is set once the program runs (a dynamic loader needs descriptors too): while it reads a FIFO, whose
// writer is the test.
TEST(RunFaults, NoFileDescriptorLeftFailsTheRun) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs file descriptors of its own (its check of a pointer opens a "
                    "pipe): without any it reports a fault that is not there";
#endif
    Harness::Temp_Dir sources;
    sources.Write("a.c", C_Mark);
    sources.Write("b.c", C_Mark);
    std::string fifo = sources.Path() + "/fifo.c";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    Harness::Temp_Dir streams;
    std::string out_path = streams.Path() + "/out", err_path = streams.Path() + "/err";
    int out = Open_Output(out_path), err = Open_Output(err_path), null = Open_Null();
    pid_t pid = Start_Child({"fifo.c", "a.c", "missing.c", "a.c/x.c", "b.c"}, sources.Path(), null, out, err);
    // Opens once the run has opened the FIFO; none of the run's own descriptors is free after that.
    int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    rlimit three{3, 3};
    EXPECT_EQ(::prlimit(pid, RLIMIT_NOFILE, &three, nullptr), 0);
    ::close(writer);
    Child_T child = Wait_Child(pid, std::chrono::seconds(20));
    for (int fd : {out, err, null}) ::close(fd);
    EXPECT_EQ(Slurp(out_path), "");
    // A name that leads to no file is told apart without a descriptor.
    EXPECT_EQ(Slurp(err_path), "a.c:Cannot open this file.\nmissing.c:Cannot find this file.\n"
                               "a.c/x.c:Cannot find this file.\nb.c:Cannot open this file.\n");
    EXPECT_EQ(child.Status, 1);
}

// Under an address-space limit, long option values that no longer fit end the run with one line, after the
// results found before, and status 1.
TEST(RunFaults, OutOfMemorySaysSoAfterTheResults) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: an address-space limit cannot be "
                    "set under it";
#else
    Harness::Temp_Dir sources;
    sources.Write("a.c", "/**Mark here a1 */\n");
    sources.Write("b.c", "");
    const std::string value(120 * 1024, 'x');
    const std::vector<std::string> big{"a.c", "-com=" + value, "-pre=" + value, "-suf=" + value, "b.c"};
    // The same bytes of arguments and environment (which the program's stack holds), with short options.
    const std::vector<std::string> small{"a.c", "-com=", "-pre=", "-suf=", "b.c"};
    const std::vector<std::string> padding{"SCRIVEL_PAD_1=" + value, "SCRIVEL_PAD_2=" + value,
                                           "SCRIVEL_PAD_3=" + value};
    auto run = [&](const std::vector<std::string>& args, const std::vector<std::string>& environment,
                   rlim_t limit) {
        Harness::Temp_Dir streams;
        std::string out_path = streams.Path() + "/out", err_path = streams.Path() + "/err";
        int out = Open_Output(out_path), err = Open_Output(err_path), null = Open_Null();
        Child_T child = Wait_Child(
            Start_Child(args, sources.Path(), null, out, err, {{RLIMIT_AS, limit}}, environment),
            std::chrono::seconds(20));
        for (int fd : {out, err, null}) ::close(fd);
        return Captured_T{Slurp(out_path), Slurp(err_path), child};
    };
    // The least address space (to 4 KiB) in which the run with short options gets through.
    rlim_t low = 1 << 20, high = 1 << 30;
    Captured_T at_high = run(small, padding, high);
    ASSERT_EQ(at_high.Child.Status, 0) << at_high.Err;
    while (high - low > 4096) {
        rlim_t middle = (low + high) / 2 / 4096 * 4096;
        (run(small, padding, middle).Child.Status == 0 ? high : low) = middle;
    }
    Captured_T enough = run(small, padding, high);
    ASSERT_EQ(enough.Out, "a1,a.c,1,any,here\n");
    // There, the long values do not fit.
    Captured_T got = run(big, {}, high);
    EXPECT_EQ(got.Out, "a1,a.c,1,any,here\n");
    EXPECT_EQ(got.Err, "Out of memory.\n");
    EXPECT_EQ(got.Child.Status, 1);
#endif
}

// An input that is the very file standard output or standard error writes to is not read: its results or
// its diagnostics would grow it without end (each diagnostic read back making more). The run goes on, its
// status unchanged.
TEST(Driver, InputThatIsTheOutputIsNotRead) {
    enum class Err_T { Own_File, Into_Sources, Same_As_Out };
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        std::string Earlier;  // the output file's bytes before a run that appends to it; none: it truncates
        Err_T Err;            // standard error to a file of its own, to err.txt among the sources, or 2>&1
        std::string Err_Earlier;  // err.txt's bytes before a run that appends to it; none: it truncates
        std::string Expected_Out;
        std::string Expected_Err;
    };
    const std::string seed = "a,seed.txt,1,any,any\nb,seed.txt,2,any,any\n";
    const std::string out_is_input = "out.txt:Input file is also the output.\n";
    const Case cases[] = {
        {"written over", {"-com=", "-pre=", "seed.txt", "out.txt"}, "", Err_T::Own_File, "", seed, out_is_input},
        {"appended to: its earlier lines are not read either", {"-com=", "-pre=", "out.txt", "seed.txt"},
         "old\n", Err_T::Own_File, "", "old\n" + seed, out_is_input},
        {"named by another path", {"-com=", "-pre=", "./out.txt", "seed.txt"}, "", Err_T::Own_File, "", seed,
         "./out.txt:Input file is also the output.\n"},
        {"a hard link to it", {"-com=", "-pre=", "link.txt", "seed.txt"}, "", Err_T::Own_File, "", seed,
         "link.txt:Input file is also the output.\n"},
        {"standard error appended to an input", {"-com=", "-pre=", "err.txt", "seed.txt"}, "",
         Err_T::Into_Sources, "above y\n", seed, "above y\nerr.txt:Input file is also the output.\n"},
        {"standard error written over an input named by another path", {"-com=", "-pre=", "seed.txt", "./err.txt"},
         "", Err_T::Into_Sources, "", seed, "./err.txt:Input file is also the output.\n"},
        {"both streams into an input (2>&1)", {"-com=", "-pre=", "out.txt", "seed.txt"}, "", Err_T::Same_As_Out, "",
         out_is_input + seed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Harness::Temp_Dir sources;
        sources.Write("seed.txt", "a\nb\n");
        std::string out_path = sources.Write("out.txt", c.Earlier);
        ASSERT_EQ(::link(out_path.c_str(), (sources.Path() + "/link.txt").c_str()), 0);
        Harness::Temp_Dir streams;
        std::string err_path = c.Err == Err_T::Into_Sources ? sources.Write("err.txt", c.Err_Earlier)
                                                            : streams.Path() + "/err";
        int out = Open_Output(out_path, c.Earlier.empty() ? O_TRUNC : O_APPEND);
        int err = c.Err == Err_T::Same_As_Out ? out : Open_Output(err_path, c.Err_Earlier.empty() ? O_TRUNC : O_APPEND);
        int null = Open_Null();
        // Should an input be read after all, the file-size limit ends its growth.
        Child_T child = Run_Child(c.Args, sources.Path(), null, out, err, std::chrono::seconds(20),
                                  {{RLIMIT_FSIZE, 1 << 20}});
        for (int fd : {out, err, null}) ::close(fd);
        EXPECT_FALSE(child.Timed_Out);
        EXPECT_EQ(Slurp(out_path), c.Expected_Out);
        if (c.Err != Err_T::Same_As_Out) {
            EXPECT_EQ(Slurp(err_path), c.Expected_Err);
        }
        EXPECT_EQ(child.Status, 0);
    }
}

// Both streams into one file, however it is opened: one buffer, so the lines of both stay in the order
// they were produced across many hand-overs, and none is split.
TEST(StreamPolicy, OneFileKeepsTheOrderOfProduction) {
    Harness::Temp_Dir sources;
    sources.Write("a.c", Repeat("/**Mark above m */\n", 5000));
    std::string expected;
    for (long n = 1; n <= 5000; ++n) {
        expected += "a.c:" + std::to_string(n) + ":No markable line above this line.\nm,a.c," + std::to_string(n) +
                    ",any,above\n";
    }
    enum class Way_T { Write_Only, Read_Write, Opened_Twice, Socket };
    const struct {
        const char* Name;
        Way_T Way;
    } ways[] = {
        {"one write-only descriptor (>F 2>&1)", Way_T::Write_Only},
        {"one read-write descriptor (1<>F 2>&1)", Way_T::Read_Write},
        {"the file opened twice (>F 2>F)", Way_T::Opened_Twice},
        {"one socket", Way_T::Socket},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        Harness::Temp_Dir streams;
        std::string path = streams.Path() + "/both";
        int out = -1, err = -1, ends[2] = {-1, -1};
        switch (way.Way) {
        case Way_T::Write_Only:
            out = err = Open_Output(path);
            break;
        case Way_T::Read_Write:
            out = err = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            break;
        case Way_T::Opened_Twice:
            out = Open_Output(path);
            err = Open_Output(path);
            break;
        case Way_T::Socket:
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
            out = err = ends[1];
            break;
        }
        std::string through_socket;
        std::thread reader([&] {
            if (way.Way == Way_T::Socket) through_socket = Read_To_End(ends[0]);
        });
        int null = Open_Null();
        Child_T child = Run_Child({"a.c"}, sources.Path(), null, out, err);
        for (int fd : {out, err, null}) ::close(fd);
        reader.join();
        if (ends[0] >= 0) ::close(ends[0]);
        EXPECT_EQ(child.Status, 0);
        std::string got = way.Way == Way_T::Socket ? through_socket : Slurp(path);
        EXPECT_TRUE(got == expected) << "not the lines in the order of production; " << got.size() << " bytes";
    }
}

// A standard error that is a terminal sees every diagnostic at once, even while the results are held up
// by a reader that does not read them yet.
TEST(StreamPolicy, DiagnosticOnATerminalGoesOutAtOnce) {
    int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) GTEST_SKIP() << "no pseudo-terminal can be made here (no /dev/ptmx)";
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    int screen = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(screen, 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(screen, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(screen, TCSANOW, &raw), 0);
    Harness::Temp_Dir sources;
    sources.Write("t.c", "/**Mark above m */\n" + Repeat("/**Mark here m */\n", 100000));
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    int null = Open_Null();
    pid_t pid = Start_Child({"t.c"}, sources.Path(), null, ends[1], screen);
    ::close(ends[1]);
    EXPECT_EQ(Read_Line_Within(terminal, std::chrono::seconds(3)), "t.c:1:No markable line above this line.\n");
    std::string results = Read_To_End(ends[0]);
    Child_T child = Wait_Child(pid, std::chrono::seconds(20));
    EXPECT_EQ(child.Status, 0);
    EXPECT_TRUE(results == "m,t.c,1,any,above\n" + Results("m", "t.c", 2, 100001, ",any,here"));
    for (int fd : {terminal, screen, ends[0], null}) ::close(fd);
}
