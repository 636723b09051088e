#include "ScriptInput.hpp"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::script {
namespace {

// The descriptor a path such as /dev/fd/3 names: one the host handed over.
std::optional<int> handedOver(std::string_view path) {
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.starts_with(folder)) {
            continue;
        }
        const std::string_view digits = path.substr(folder.size());
        int fd = -1;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
        if (error == std::errc{} && end == digits.data() + digits.size() && !digits.empty()) {
            return fd;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<ScriptInput> ScriptInput::open(const char* path) {
    ScriptInput input;
    // Non-blocking: a pipe without a writer yet must not hold the probe's start.
    input.script_ = Descriptor(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const int fd = input.script_.get();
    struct stat status {};
    if (!input.script_ || ::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    // Opening /dev/fd/N on macOS copies descriptor N as dup() does: the flags above are not
    // applied, and the copy shares the host's blocking pipe, whose read would hold the main
    // thread. Made non-blocking here, the pipe's reading end is so for every descriptor that
    // shares it, the host's own copy of N included, which the host handed over and does not read.
    const int statusFlags = ::fcntl(fd, F_GETFL);
    if (statusFlags < 0 || ::fcntl(fd, F_SETFL, statusFlags | O_NONBLOCK) != 0 ||
        ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        return std::nullopt;
    }
    // Not standard input's pipe: its end is the host's word to end the probe
    // (--exit-on-stdin-eof), which a writer of ours would keep from coming.
    struct stat standardInput {};
    const bool isStandardInput = ::fstat(STDIN_FILENO, &standardInput) == 0 &&
                                 standardInput.st_dev == status.st_dev &&
                                 standardInput.st_ino == status.st_ino;
    if (S_ISFIFO(status.st_mode) && !isStandardInput) {
        // Fails where the pipe cannot be opened for writing (a host's descriptor on macOS);
        // there the host made the pipe and holds its writer already.
        input.ownWriter_ = Descriptor(::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    }
    // A descriptor the host handed over is ours now, and read through the copy just opened:
    // kept open, it would keep a pipe read after the script is over, and its writer waiting.
    // Not standard input, output or error, the host's lines to the probe; and only one that
    // came through exec: every descriptor the probe makes itself is closed on exec.
    if (const auto handed = handedOver(path); handed && *handed > STDERR_FILENO) {
        const int flags = ::fcntl(*handed, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) {
            (void)::close(*handed);
        }
    }
    return input;
}

ScriptInput::Read ScriptInput::read(char* into, std::size_t room) {
    while (true) {
        const ssize_t count = ::read(script_.get(), into, room);
        if (count > 0) {
            // The writer came: from now on its end is the script's end.
            ownWriter_.reset();
            return {Outcome::bytes, static_cast<std::size_t>(count)};
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return {Outcome::nothingNow};
        }
        return {Outcome::end};
    }
}

void ScriptInput::close() {
    script_.reset();
    ownWriter_.reset();
}

} // namespace platform::script
