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
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Scrivel {
namespace {

enum class Open_Result { Opened, Not_Found, Cannot_Open };

Open_Result Open_File(const std::string& name, int& fd) {
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return Open_Result::Opened;
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return Open_Result::Not_Found;
    default:
        return Open_Result::Cannot_Open;
    }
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
        Marks::Output::Put_Error_Line(file + ":Cannot find this file.\n");
        return;
    case Open_Result::Cannot_Open:
        Marks::Output::Put_Error_Line(file + ":Cannot open this file.\n");
        return;
    case Open_Result::Opened:
        break;
    }
    struct stat status {};
    bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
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
    Start_Up();
    for (int i = 1; i < argc; ++i) Process_Argument(argv[i]);
    return Marks::Output::Finish();
}

}  // namespace Scrivel
