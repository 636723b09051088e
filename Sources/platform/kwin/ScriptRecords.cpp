#include "ScriptRecords.hpp"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::kwin {
namespace {

constexpr std::string_view prefix = "kwin-";
constexpr std::string_view suffix = ".js";

// Why the path is no folder of the user's own that only the user can enter; empty when it is.
std::string problemWith(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return "nicht lesbar";
    }
    if (S_ISLNK(status.st_mode)) {
        return "ein Verweis";
    }
    if (!S_ISDIR(status.st_mode)) {
        return "kein Ordner";
    }
    if (status.st_uid != ::getuid()) {
        return "gehört einem anderen Benutzer";
    }
    if ((status.st_mode & 077) != 0) {
        return "für andere zugänglich";
    }
    return {};
}

std::string runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && *runtime == '/' ? std::string(runtime) : std::string("/tmp");
}

} // namespace

RecordFolder recordFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    RecordFolder folder;
    folder.location = runtime != nullptr && *runtime == '/'
                          ? std::string(runtime) + "/orvel-probe"
                          : std::string("/tmp/orvel-probe-").append(std::to_string(::getuid()));
    if (::mkdir(folder.location.c_str(), 0700) != 0 && errno != EEXIST) {
        folder.problem = "nicht anlegbar";
        return folder;
    }
    // An existing path under /tmp may be anyone's: only a folder of our own that nobody else
    // can enter will do.
    folder.problem = problemWith(folder.location);
    if (folder.problem.empty()) {
        folder.path = folder.location;
    }
    return folder;
}

std::optional<std::string> privateScriptFolder() {
    std::string name = runtimeFolder() + "/orvel-probe-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) {
        return std::nullopt;
    }
    return name;
}

std::string recordKey(std::string_view uniqueName) {
    return std::string(uniqueName.starts_with(':') ? uniqueName.substr(1) : uniqueName);
}

std::string recordPath(const std::string& folder, std::string_view key) {
    return folder + "/" + std::string(prefix) + std::string(key) + std::string(suffix);
}

std::string scriptName(std::string_view key) {
    return std::string("orvel-probe-").append(key);
}

std::vector<std::string> otherRecords(const std::string& folder, std::string_view own) {
    std::vector<std::string> keys;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return keys;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || !name.ends_with(suffix) ||
            name.size() <= prefix.size() + suffix.size()) {
            continue;
        }
        const std::string_view key =
            name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        // A unique name's digits and dots, nothing that could name another file or script.
        if (key != own && key.find_first_not_of("0123456789.") == std::string_view::npos) {
            keys.emplace_back(key);
        }
    }
    ::closedir(directory);
    return keys;
}

bool writeRecord(const std::string& path, const std::string& text) {
    (void)::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            ::close(fd);
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return ::close(fd) == 0;
}

} // namespace platform::kwin
