// SPDX-License-Identifier: Apache-2.0
#include "marks-output.hpp"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Marks::Output {
namespace {

static_assert(Max_Room <= Buffer_Size);
constexpr std::string_view Cannot_Write = "Cannot write the results.\n";
constexpr std::string_view Out_Of_Memory = "Out of memory.\n";

// The bookkeeping stands before the bytes, and a guard after them: a writer that left the room it asked
// for at the buffer's end lands in the guard, never on the fill count.
constexpr std::size_t Guard_Size = 64;
constexpr unsigned char Guard_Byte = 0xA5;
struct Buffer_T {
    std::size_t Used = 0;
    std::size_t Asked = 0;  // the room last given for writing in place
    char Bytes[Buffer_Size];
    unsigned char Guard[Guard_Size];
    std::size_t Room() const { return Buffer_Size - Used; }
    std::string_view Held() const { return {Bytes, Used}; }
};

struct State_T {
    Buffer_T Results;  // the lines of standard output, and in one file those of standard error too
    Buffer_T Errors;   // the lines of standard error, when the streams are apart
    // Of the bytes in Results, those of error lines: a failed write of only these loses no result.
    std::size_t Error_Bytes = 0;
    Streams_T Real_Streams = Streams_T::Apart;  // what the start-up found
    Streams_T Streams = Streams_T::Apart;       // the policy in force: the real one, or the capture's
    bool Out_Plain = false;                     // standard output is a plain file, of this device and inode
    dev_t Out_Device = 0;
    ino_t Out_Inode = 0;
    off_t Out_Size = 0;  // the size its file had at start-up: bytes below it are not this run's to take back
    bool Err_Plain = false;
    dev_t Err_Device = 0;
    ino_t Err_Inode = 0;
    off_t Err_Size = 0;
    bool Error_Failed = false;
    bool Run_Failed = false;
    Capture_T* Captured = nullptr;
    // While captured with one file: where each error line in Results begins and ends, to tell Out from Err.
    std::vector<std::pair<std::size_t, std::size_t>> Error_Lines;
};
State_T State;
int Failure_Status = 1;

// Set while whole lines are written to a plain file: a stop signal then waits for the write to end.
volatile std::sig_atomic_t Writing_Plain = 0;
volatile std::sig_atomic_t Held_Signal = 0;

// Ends the process as the signal's default action does.
void End_By(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
}

extern "C" void On_Stop_Signal(int signal) {
    if (Writing_Plain != 0) {
        Held_Signal = signal;
        return;
    }
    End_By(signal);
}

// The signals whose default action on Linux ends the process and that can be caught, with the real-time
// ones (SIGRTMIN to SIGRTMAX, known only at run time). Not among them: the signals of a fault in the
// program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS), which must end it where it
// stands; SIGPIPE and SIGXFSZ, which are ignored; SIGKILL, which cannot be caught.
constexpr int Stop_Signals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
    SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

template <typename Each>
void For_Each_Stop_Signal(Each each) {
    for (int signal : Stop_Signals) each(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

void Set_Signal_Actions() {
    // A reader that has gone and a file-size limit show as failed writes (EPIPE, EFBIG) instead of signals
    // that would end the process: for standard error the results must still go out, and a failed standard
    // output still says so.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = On_Stop_Signal;
    ::sigemptyset(&action.sa_mask);
    For_Each_Stop_Signal([&](int signal) { ::sigaddset(&action.sa_mask, signal); });
    action.sa_flags = SA_RESTART;
    For_Each_Stop_Signal([&](int signal) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0) return;
        // Ignored by whoever started the program (nohup, a background job), or already ours or a host's.
        if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;
        ::sigaction(signal, &action, nullptr);
    });
}

// A write to a plain file that stopped part-way: the bytes after the last line feed among the written
// ones are cut off again. They are all of this write, which began at the start of a line. Only bytes that
// this run added at the end of the file are taken back: where they stand below the size the file had at
// start-up (as under "1<>"), they were written over bytes of the file's own, and where the file goes on
// after them, the bytes after are someone else's; either way the bytes stay as they are.
void Take_Back_Cut_Line(int fd, std::string_view written) {
    std::size_t last_feed = written.rfind('\n');
    std::size_t cut = written.size() - (last_feed == std::string_view::npos ? 0 : last_feed + 1);
    if (cut == 0) return;
    off_t end = ::lseek(fd, 0, SEEK_CUR);
    off_t back = end - static_cast<off_t>(cut);
    struct stat now {};
    if (back < (fd == STDOUT_FILENO ? State.Out_Size : State.Err_Size) || ::fstat(fd, &now) != 0 ||
        now.st_size != end) {
        return;
    }
    // The offset comes back too, so that a later write leaves no hole.
    if (::ftruncate(fd, back) == 0) ::lseek(fd, back, SEEK_SET);
}

enum class Write_Result { Written, Broken_Pipe, Failed };

// Writes all of the bytes, whole lines, riding out interrupted and would-block writes.
Write_Result Write_All(int fd, bool plain, std::string_view lines) {
    Write_Result result = Write_Result::Written;
    std::size_t done = 0;
    if (plain) Writing_Plain = 1;
    while (done < lines.size()) {
        ssize_t n = ::write(fd, lines.data() + done, lines.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, -1);
        } else {
            result = n < 0 && errno == EPIPE ? Write_Result::Broken_Pipe : Write_Result::Failed;
            break;
        }
    }
    if (plain) {
        if (result != Write_Result::Written) Take_Back_Cut_Line(fd, lines.substr(0, done));
        Writing_Plain = 0;
        if (Held_Signal != 0) End_By(Held_Signal);
    }
    return result;
}

void Hand_Over_Errors();

// Hands whole lines to standard error's file, or to the capture.
void Send_Errors(std::string_view lines) {
    if (State.Captured != nullptr) {
        State.Captured->Err.append(lines);
        State.Captured->Both.append(lines);
        ++State.Captured->Hand_Overs;
        return;
    }
    if (Write_All(STDERR_FILENO, State.Err_Plain, lines) != Write_Result::Written) State.Error_Failed = true;
}

// Writes "Cannot write the results." on standard error. In one plain file opened twice (">F 2>F"),
// standard error's offset is still where the file began for it, not where the lines written through
// standard output end (end_of_output, read from it): the line goes after them.
void Put_Cannot_Write(off_t end_of_output) {
    if (State.Streams == Streams_T::One_File && State.Out_Plain && end_of_output >= 0) {
        ::lseek(STDERR_FILENO, end_of_output, SEEK_SET);
    }
    Write_All(STDERR_FILENO, State.Err_Plain, Cannot_Write);
}

// Standard output has failed: what standard error holds goes out, then the run ends.
[[noreturn]] void Results_Lost(Write_Result result) {
    Hand_Over_Errors();
    if (result == Write_Result::Failed) Put_Cannot_Write(::lseek(STDOUT_FILENO, 0, SEEK_CUR));
    ::_exit(Failure_Status);
}

// Hands whole lines to standard output's file (in one file, some may be error lines). results: a result
// line is among them, so that a failure ends the run.
void Send_Out(std::string_view lines, bool results) {
    if (State.Captured != nullptr) {
        (results ? State.Captured->Out : State.Captured->Err).append(lines);
        State.Captured->Both.append(lines);
        ++State.Captured->Hand_Overs;
        return;
    }
    Write_Result result = Write_All(STDOUT_FILENO, State.Out_Plain, lines);
    if (result == Write_Result::Written) return;
    if (results) Results_Lost(result);
    State.Error_Failed = true;
}

// The captured lines of the result buffer of one file, told apart by the error lines recorded in it.
void Capture_Results(std::string_view held) {
    std::size_t at = 0;
    for (auto [first, last] : State.Error_Lines) {
        State.Captured->Out.append(held.substr(at, first - at));
        State.Captured->Err.append(held.substr(first, last - first));
        at = last;
    }
    State.Captured->Out.append(held.substr(at));
    State.Captured->Both.append(held);
    ++State.Captured->Hand_Overs;
    State.Error_Lines.clear();
}

void Hand_Over_Results() {
    Buffer_T& buffer = State.Results;
    if (buffer.Used == 0) return;
    std::string_view held = buffer.Held();
    bool results = held.size() > State.Error_Bytes;
    buffer.Used = 0;
    State.Error_Bytes = 0;
    if (State.Captured != nullptr) {
        Capture_Results(held);
        return;
    }
    Send_Out(held, results);
}

void Hand_Over_Errors() {
    Buffer_T& buffer = State.Errors;
    if (buffer.Used == 0) return;
    std::string_view held = buffer.Held();
    buffer.Used = 0;
    Send_Errors(held);
}

// The buffer that error lines are written into: shared with the results in one file, their own otherwise.
// Before a terminal they only pass through it.
Buffer_T& Error_Buffer() { return State.Streams == Streams_T::One_File ? State.Results : State.Errors; }

void Hand_Over_Error_Buffer() {
    if (State.Streams == Streams_T::One_File) {
        Hand_Over_Results();
    } else {
        Hand_Over_Errors();
    }
}

// A line too long for any buffer, in a write of its own.
void Send_Long_Error_Line(std::string_view line) {
    if (State.Streams == Streams_T::One_File) {
        Send_Out(line, false);
    } else {
        Send_Errors(line);
    }
}

bool Writable(int fd) { return (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY; }

// The policy for the streams the process was given.
void Look_At_Streams() {
    struct stat out {}, err {};
    bool out_open = ::fstat(STDOUT_FILENO, &out) == 0;
    bool err_open = ::fstat(STDERR_FILENO, &err) == 0;
    State.Out_Plain = out_open && S_ISREG(out.st_mode);
    State.Out_Device = out.st_dev;
    State.Out_Inode = out.st_ino;
    State.Out_Size = out.st_size;
    State.Err_Plain = err_open && S_ISREG(err.st_mode);
    State.Err_Device = err.st_dev;
    State.Err_Inode = err.st_ino;
    State.Err_Size = err.st_size;
    if (err_open && ::isatty(STDERR_FILENO) == 1) {
        State.Real_Streams = Streams_T::Error_Terminal;
    } else if (out_open && err_open && out.st_dev == err.st_dev && out.st_ino == err.st_ino &&
               Writable(STDOUT_FILENO) && Writable(STDERR_FILENO)) {
        State.Real_Streams = Streams_T::One_File;
    } else {
        State.Real_Streams = Streams_T::Apart;
    }
}

}  // namespace

void Start_Up() {
    // The buffers are touched once here, so that the memory in use is the same for a few lines and many.
    std::memset(State.Results.Bytes, 0, Buffer_Size);
    std::memset(State.Errors.Bytes, 0, Buffer_Size);
    std::fill(std::begin(State.Results.Guard), std::end(State.Results.Guard), Guard_Byte);
    std::fill(std::begin(State.Errors.Guard), std::end(State.Errors.Guard), Guard_Byte);
    State.Results.Used = 0;
    State.Errors.Used = 0;
    State.Error_Bytes = 0;
    State.Error_Lines.clear();
    State.Error_Failed = false;
    State.Run_Failed = false;
    Look_At_Streams();
    State.Streams = State.Captured != nullptr ? State.Captured->Streams : State.Real_Streams;
    Set_Signal_Actions();
}

void Flush() {
    Hand_Over_Results();
    Hand_Over_Errors();
}

void Put(std::string_view piece) {
    Buffer_T& buffer = State.Results;
    if (piece.size() > buffer.Room()) {
        Hand_Over_Results();
        if (piece.size() > Buffer_Size) {
            Send_Out(piece, true);
            return;
        }
    }
    piece.copy(buffer.Bytes + buffer.Used, piece.size());
    buffer.Used += piece.size();
}

char* Room(std::size_t size) {
    assert(size <= Max_Room);
    if (size > State.Results.Room()) Hand_Over_Results();
    State.Results.Asked = size;
    return State.Results.Bytes + State.Results.Used;
}

void Commit(std::size_t used) {
    assert(used <= State.Results.Asked);
    State.Results.Used += used;
    State.Results.Asked = 0;
}

char* Error_Room(std::size_t size) {
    assert(size <= Max_Room);
    Buffer_T& buffer = Error_Buffer();
    if (size > buffer.Room()) Hand_Over_Error_Buffer();
    buffer.Asked = size;
    return buffer.Bytes + buffer.Used;
}

namespace {

// The cases of Commit_Error that a run with many diagnostics does not take at every line: a terminal, and a
// capture in one file. Out of line, so that the common case stays short.
[[gnu::noinline]] void Commit_Error_Line(Buffer_T& buffer, std::size_t used) {
    if (State.Streams == Streams_T::Error_Terminal) {
        // At once, after the results before it.
        Hand_Over_Results();
        Send_Errors({buffer.Bytes + buffer.Used, used});
        return;
    }
    State.Error_Lines.emplace_back(buffer.Used, buffer.Used + used);
    State.Error_Bytes += used;
    buffer.Used += used;
}

}  // namespace

void Commit_Error(std::size_t used) {
    Buffer_T& buffer = Error_Buffer();
    assert(used <= buffer.Asked);
    buffer.Asked = 0;
    if (State.Streams == Streams_T::Error_Terminal ||
        (State.Streams == Streams_T::One_File && State.Captured != nullptr)) {
        Commit_Error_Line(buffer, used);
        return;
    }
    if (State.Streams == Streams_T::One_File) State.Error_Bytes += used;
    buffer.Used += used;
}

void Put_Error_Line(std::string_view line) {
    if (line.size() > Max_Room) {
        Flush();
        Send_Long_Error_Line(line);
        return;
    }
    line.copy(Error_Room(line.size()), line.size());
    Commit_Error(line.size());
}

void Set_Failure_Status(int status) { Failure_Status = status; }

void Note_Failure() { State.Run_Failed = true; }

void Put_Out_Of_Memory() {
    Put_Error_Line(Out_Of_Memory);
    Note_Failure();
}

bool Is_Standard_Output(const struct stat& file) {
    return State.Captured == nullptr && State.Out_Plain && S_ISREG(file.st_mode) &&
           file.st_dev == State.Out_Device && file.st_ino == State.Out_Inode;
}

bool Is_Standard_Error(const struct stat& file) {
    return State.Captured == nullptr && State.Err_Plain && S_ISREG(file.st_mode) &&
           file.st_dev == State.Err_Device && file.st_ino == State.Err_Inode;
}

int Finish() {
    Flush();
    // Some file systems (NFS, for one) report a failed write only when the file is closed. A standard
    // output that was never open (EBADF) has lost nothing: every write to it would have failed.
    off_t end_of_output = State.Captured == nullptr ? ::lseek(STDOUT_FILENO, 0, SEEK_CUR) : -1;
    if (State.Captured == nullptr && ::close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR) {
        Put_Cannot_Write(end_of_output);
        return Failure_Status;
    }
    return State.Error_Failed || State.Run_Failed ? Failure_Status : 0;
}

bool Guards_Intact() {
    auto intact = [](const Buffer_T& buffer) {
        return std::all_of(std::begin(buffer.Guard), std::end(buffer.Guard),
                           [](unsigned char byte) { return byte == Guard_Byte; });
    };
    return intact(State.Results) && intact(State.Errors);
}

void Capture(Capture_T* capture) {
    Flush();
    State.Captured = capture;
    State.Streams = capture != nullptr ? capture->Streams : State.Real_Streams;
}

}  // namespace Marks::Output
