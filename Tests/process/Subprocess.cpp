#include "Subprocess.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace probe::testing {
namespace {

// A pipe whose ends are not inherited by the child beyond the ones it is given.
bool makePipe(int ends[2]) {
    if (::pipe(ends) != 0) {
        return false;
    }
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    return true;
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

Subprocess::Subprocess(const std::string& program, std::vector<std::string> argv,
                       std::vector<std::string> environment, std::optional<std::string> stdinFrom) {
    int in[2], out[2], err[2];
    if (!makePipe(in) || !makePipe(out) || !makePipe(err)) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFrom && stdinFrom->empty()) {
        posix_spawn_file_actions_addclose(&actions, 0);
    } else if (stdinFrom) {
        posix_spawn_file_actions_addopen(&actions, 0, stdinFrom->c_str(), O_RDONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> argvPointers, envPointers;
    for (auto& a : argv) {
        argvPointers.push_back(a.data());
    }
    argvPointers.push_back(nullptr);
    for (auto& e : env) {
        envPointers.push_back(e.data());
    }
    envPointers.push_back(nullptr);

    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argvPointers.data(),
                                    envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
    if (stdinFrom) {
        closeStdin();
    }
    if (spawned != 0) {
        throw std::runtime_error("posix_spawn failed for " + program);
    }
}

Subprocess::~Subprocess() {
    kill();
    closeFd(stdin_);
    closeFd(stdout_);
    closeFd(stderr_);
}

void Subprocess::writeStdin(const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(stdin_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw std::runtime_error("write to child failed");
        }
        written += static_cast<std::size_t>(n);
    }
}

void Subprocess::closeStdin() {
    closeFd(stdin_);
}

void Subprocess::pump(std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(timeout.count())) <= 0) {
        return;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP)) != 0 && fds[i].fd >= 0) {
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? outBuffer_ : errBuffer_).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                closeFd(i == 0 ? stdout_ : stderr_);
            }
        }
    }
}

std::vector<std::string> Subprocess::readLines(std::size_t count,
                                               std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        std::size_t lines = 0;
        for (const char c : outBuffer_) {
            lines += c == '\n' ? 1 : 0;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (lines >= count || left.count() <= 0 || (stdout_ < 0 && stderr_ < 0)) {
            break;
        }
        pump(left);
    }
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t i = 0; i < outBuffer_.size() && result.size() < count; ++i) {
        if (outBuffer_[i] == '\n') {
            result.push_back(outBuffer_.substr(start, i - start));
            start = i + 1;
        }
    }
    outBuffer_.erase(0, start);
    return result;
}

std::optional<int> Subprocess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        pump(std::chrono::milliseconds(10));
    }
    return status_;
}

std::string Subprocess::restOfStdout() {
    while (stdout_ >= 0 || stderr_ >= 0) {
        pump(std::chrono::milliseconds(100));
    }
    return std::exchange(outBuffer_, {});
}

std::string Subprocess::stderrText() {
    restOfStdout();
    return errBuffer_;
}

void Subprocess::kill() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = 128 + SIGKILL;
    }
}

} // namespace probe::testing
