#include "marks-output.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstddef>
#include <poll.h>
#include <unistd.h>

namespace Marks::Output {
namespace {

constexpr std::size_t Buffer_Size = 64 * 1024;
static_assert(Max_Room <= Buffer_Size);
constexpr std::string_view Cannot_Write = "Cannot write the results.\n";

struct State_T {
    char Buffer[Buffer_Size];
    std::size_t Used = 0;
    bool Error_Failed = false;
    Capture_T* Captured = nullptr;
};
State_T State;

enum class Write_Result { Written, Broken_Pipe, Failed };

// Writes all of the bytes, riding out interrupted and would-block writes.
Write_Result Write_All(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, -1);
        } else {
            return n < 0 && errno == EPIPE ? Write_Result::Broken_Pipe : Write_Result::Failed;
        }
    }
    return Write_Result::Written;
}

void Write_Out(const char* data, std::size_t size) {
    if (State.Captured != nullptr) {
        State.Captured->Out.append(data, size);
        State.Captured->Both.append(data, size);
        return;
    }
    switch (Write_All(STDOUT_FILENO, data, size)) {
    case Write_Result::Written:
        return;
    case Write_Result::Broken_Pipe:
        ::_exit(1);
    case Write_Result::Failed:
        Write_All(STDERR_FILENO, Cannot_Write.data(), Cannot_Write.size());
        ::_exit(1);
    }
}

}  // namespace

void Start_Up() {
    // The buffer is touched once here, so that the memory in use is the same for a few results and many.
    std::memset(State.Buffer, 0, sizeof State.Buffer);
    State.Used = 0;
    State.Error_Failed = false;
    // A reader that has gone shows as a failed write (EPIPE) instead of a signal that would end the
    // process: for standard error the results must still go out.
    std::signal(SIGPIPE, SIG_IGN);
}

void Flush() {
    if (State.Used == 0) return;
    std::size_t used = State.Used;
    State.Used = 0;
    Write_Out(State.Buffer, used);
}

void Put(std::string_view piece) {
    if (piece.size() > Buffer_Size - State.Used) {
        Flush();
        if (piece.size() > Buffer_Size) {
            Write_Out(piece.data(), piece.size());
            return;
        }
    }
    piece.copy(State.Buffer + State.Used, piece.size());
    State.Used += piece.size();
}

char* Room(std::size_t size) {
    if (size > Buffer_Size - State.Used) Flush();
    return State.Buffer + State.Used;
}

void Commit(std::size_t used) { State.Used += used; }

void Put_Error_Line(std::string_view line) {
    Flush();
    if (State.Captured != nullptr) {
        State.Captured->Err.append(line);
        State.Captured->Both.append(line);
        return;
    }
    if (Write_All(STDERR_FILENO, line.data(), line.size()) != Write_Result::Written) State.Error_Failed = true;
}

int Finish() {
    Flush();
    // Some file systems (NFS, for one) report a failed write only when the file is closed. A standard
    // output that was never open (EBADF) has lost nothing: every write to it would have failed.
    if (State.Captured == nullptr && ::close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR) {
        Write_All(STDERR_FILENO, Cannot_Write.data(), Cannot_Write.size());
        return 1;
    }
    return State.Error_Failed ? 1 : 0;
}

void Capture(Capture_T* capture) {
    Flush();
    State.Captured = capture;
}

}  // namespace Marks::Output
