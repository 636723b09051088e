// The least a sway IPC client can do to follow the focus: subscribe to window events and
// print one line per focus event. The yardstick for the probe's sway source in
// bench/wayland.py; no parsing beyond finding the event's kind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool readExactly(int fd, char* into, std::size_t size) {
    while (size > 0) {
        const ssize_t count = ::read(fd, into, size);
        if (count <= 0) {
            return false;
        }
        into += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

int main() {
    const char* path = std::getenv("SWAYSOCK");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path == nullptr || std::strlen(path) >= sizeof address.sun_path) {
        return 1;
    }
    std::strcpy(address.sun_path, path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return 1;
    }
    const std::string_view payload = R"(["window"])";
    std::string request = "i3-ipc";
    const auto length = static_cast<std::uint32_t>(payload.size());
    const std::uint32_t subscribe = 2;
    request.append(reinterpret_cast<const char*>(&length), 4);
    request.append(reinterpret_cast<const char*>(&subscribe), 4);
    request.append(payload);
    if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        return 1;
    }
    char header[14];
    std::string body;
    while (readExactly(fd, header, sizeof header)) {
        std::uint32_t size = 0;
        std::uint32_t type = 0;
        std::memcpy(&size, header + 6, 4);
        std::memcpy(&type, header + 10, 4);
        body.resize(size);
        if (!readExactly(fd, body.data(), size)) {
            return 0;
        }
        if (type == 0x80000003U && body.find(R"("change": "focus")") != std::string::npos) {
            (void)::write(1, "focus\n", 6);
        }
    }
    return 0;
}
