// SPDX-License-Identifier: Apache-2.0
#include "scrivel.hpp"

#include "marks-output.hpp"
#include "marks-scanners-c.hpp"
#include "marks-scanners-fixed.hpp"
#include "marks-scanners-opt.hpp"
#include "marks-scanners.hpp"
#include "marks.hpp"
#include "scrivel-lines.hpp"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Scrivel {
namespace {

enum class Open_Result { Opened, Not_Found, Cannot_Open, No_Resource };

// The errors of a name that leads to no file.
bool Means_Not_Found(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
}

// Whether the name leads to no file, asked of its status, which takes no file descriptor.
bool Is_Missing(const std::string& name) {
    struct stat status {};
    return ::stat(name.c_str(), &status) != 0 && Means_Not_Found(errno);
}

// Opens without waiting: a FIFO opens at once, with or without a writer (Wait_For_Input then waits for one,
// once all that was produced is out); for a plain file the flag costs nothing.
Open_Result Open_File(const std::string& name, int& fd) {
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return Open_Result::Opened;
    if (Means_Not_Found(errno)) return Open_Result::Not_Found;
    switch (errno) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return Open_Result::No_Resource;
    default:
        return Open_Result::Cannot_Open;
    }
}

// Makes a file that is not a plain one ready for the line reader's blocking reads. A FIFO's writer may be
// waiting for what this run has produced so far: it is handed over first, and then the run waits, as a
// blocking open would, until a writer has written or has come and gone. The file stays the one opened, so
// no writer is left without its reader.
void Wait_For_Input(int fd, const struct stat& status, bool known) {
    if (known && S_ISFIFO(status.st_mode)) {
        Marks::Output::Flush();
        pollfd wanted{fd, POLLIN, 0};
        while (::poll(&wanted, 1, -1) < 0 && errno == EINTR) {
        }
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

void Start_Up() {
    Marks::Output::Start_Up();
    Marks::Scanners::Start_Up();
    Marks::Start_Up();
    Marks::Scanners::C::Start_Up();
    Marks::Scanners::Fixed::Start_Up();
    Marks::Scanners::Opt::Start_Up();
}

void Process_File(std::string_view name) {
    std::string file(name);
    int fd = -1;
    switch (Open_File(file, fd)) {
    case Open_Result::Not_Found:
        Marks::Put_File_Message(file, "Cannot find this file.");
        return;
    case Open_Result::No_Resource:
        // Said of the file as for any file that cannot be found or opened, but the run has failed, not the
        // file. Without a descriptor the system does not look for the file: its name's status tells.
        Marks::Output::Note_Failure();
        if (Is_Missing(file)) {
            Marks::Put_File_Message(file, "Cannot find this file.");
            return;
        }
        [[fallthrough]];
    case Open_Result::Cannot_Open:
        Marks::Put_File_Message(file, "Cannot open this file.");
        return;
    case Open_Result::Opened:
        break;
    }
    struct stat status {};
    bool known = ::fstat(fd, &status) == 0;
    bool regular = known && S_ISREG(status.st_mode);
    if (regular && (Marks::Output::Is_Standard_Output(status) || Marks::Output::Is_Standard_Error(status))) {
        // Reading the file that the results or the diagnostics go to would feed them back in, without end.
        Marks::Put_File_Message(file, "Input file is also the output.");
        ::close(fd);
        return;
    }
    if (!regular) Wait_For_Input(fd, status, known);
    Marks::Start_File(std::move(file));
    Lines::Process_Lines(fd, regular, regular ? static_cast<std::int64_t>(status.st_size) : -1);
    Marks::End_File();
    ::close(fd);
}

void Process_Argument(std::string_view argument) {
    if (argument.starts_with('-')) {
        Marks::Choose_Format(argument);
    } else {
        Process_File(argument);
    }
}

int Run(int argc, char** argv) {
    try {
        Start_Up();
        for (int i = 1; i < argc; ++i) Process_Argument(argv[i]);
    } catch (const std::bad_alloc&) {
        // The results produced so far still go out, and the line that says why the run stopped.
        Marks::Put_Out_Of_Memory();
    }
    return Marks::Output::Finish();
}

}  // namespace Scrivel
