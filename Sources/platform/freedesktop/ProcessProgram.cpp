#include "ProcessProgram.hpp"

#include <array>
#include <string_view>
#include <unistd.h>

namespace platform::freedesktop {

std::optional<std::string> programOf(std::uint32_t pid) {
    std::array<char, 4096> target{};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0) {
        return std::nullopt;
    }
    std::string_view path(target.data(), static_cast<std::size_t>(length));
    constexpr std::string_view replaced = " (deleted)"; // the package was updated under it
    if (path.ends_with(replaced)) {
        path.remove_suffix(replaced.size());
    }
    return std::string(path.substr(path.rfind('/') + 1));
}

} // namespace platform::freedesktop
