// SPDX-License-Identifier: Apache-2.0
#include "harness.hpp"

#include "scrivel.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Harness {
namespace {

std::string Read_All(int fd) {
    std::string text;
    char block[65536];
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(block, static_cast<std::size_t>(n));
    }
    return text;
}

std::string Read_File(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return {};
    std::string text = Read_All(fd);
    ::close(fd);
    return text;
}

const char* Setpriv() {
    for (const char* path : {"/usr/bin/setpriv", "/bin/setpriv"}) {
        if (::access(path, X_OK) == 0) return path;
    }
    return nullptr;
}

// Runs the binary in folder with stdout on out_fd and stderr on err_fd; returns the wait status.
int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& folder, int out_fd,
          int err_fd, bool unprivileged, const std::string& input) {
    std::vector<std::string> command;
    if (unprivileged && ::geteuid() == 0) {
        command = {Setpriv(), "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    command.push_back(program);
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        int null = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        ::dup2(null, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

std::string Pick(const Transcript& lines, const char* tag) {
    std::string text;
    for (const auto& line : lines) {
        if (tag == nullptr || line.compare(0, 2, tag) == 0) text.append(line, 2).append("\n");
    }
    return text;
}

}  // namespace

const char* Binary() { return SCRIVEL_BINARY; }

Temp_Dir::Temp_Dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/scrivel-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    ::chmod(pattern.c_str(), 0755);
    Path_ = pattern;
}

Temp_Dir::~Temp_Dir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path_, ignored);
}

std::string Temp_Dir::Write(const std::string& name, const std::string& bytes) const {
    std::string path = Path_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

bool Can_Run_Unprivileged(std::string& why) {
    if (::geteuid() != 0) return true;
    if (Setpriv() == nullptr) {
        why = "running as root without setpriv: a mode-000 file cannot be made unreadable";
        return false;
    }
    return true;
}

Run_Result Run_Scrivel(const std::vector<std::string>& args, const std::vector<Fixture_File>& files,
                       Run_Options options) {
    return Run_Program(Binary(), args, files, options);
}

Run_Result Run_Program(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<Fixture_File>& files, Run_Options options, const std::string& input) {
    Temp_Dir temp;
    const std::string& folder_path = options.Folder.empty() ? temp.Path() : options.Folder;
    for (const auto& file : options.Folder.empty() ? files : std::vector<Fixture_File>{}) {
        std::string path = temp.Path() + "/" + file.Name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (file.Directory) {
            std::filesystem::create_directories(path);
            continue;
        }
        temp.Write(file.Name, file.Bytes);
        ::chmod(path.c_str(), file.Mode);
    }
    Temp_Dir streams;
    Run_Result result;

    // Apart: each stream to its own file.
    std::string out_path = streams.Path() + "/out", err_path = streams.Path() + "/err";
    int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int status = Spawn(program, args, folder_path, out_fd, err_fd, options.Unprivileged, input);
    ::close(out_fd);
    ::close(err_fd);
    result.Out = Read_File(out_path);
    result.Err = Read_File(err_path);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    // Together: both streams into one pipe, read to its end while the program runs.
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    std::string both;
    {
        // The program may write more than a pipe holds, so read in this process while a child runs it.
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipe_fds[0]);
            int s = Spawn(program, args, folder_path, pipe_fds[1], pipe_fds[1], options.Unprivileged, input);
            ::_exit(WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s));
        }
        ::close(pipe_fds[1]);
        both = Read_All(pipe_fds[0]);
        ::close(pipe_fds[0]);
        int ignored = 0;
        ::waitpid(pid, &ignored, 0);
    }
    result.Both = both;
    return result;
}

std::string Expected_Out(const Transcript& lines) { return Pick(lines, "O:"); }
std::string Expected_Err(const Transcript& lines) { return Pick(lines, "E:"); }
std::string Expected_Both(const Transcript& lines) { return Pick(lines, nullptr); }

In_Process::In_Process() {
    Scrivel::Start_Up();
    Marks::Output::Capture(&Captured_);
}

In_Process::~In_Process() { Marks::Output::Capture(nullptr); }

}  // namespace Harness
