#include "DisplayConnect.hpp"

#include "posix/Descriptor.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <wayland-client.h>

namespace platform::wayland {
namespace {

void onDone(void* data, wl_callback*, std::uint32_t) {
    *static_cast<bool*>(data) = true;
}
constexpr wl_callback_listener doneListener{onDone};

} // namespace

wl_display* connectDisplay() {
    // A connection the parent made is libwayland's own to take.
    if (std::getenv("WAYLAND_SOCKET") != nullptr) {
        return wl_display_connect(nullptr);
    }
    const char* named = std::getenv("WAYLAND_DISPLAY");
    const std::string name = named != nullptr && *named != '\0' ? named : "wayland-0";
    std::string path = name;
    if (!name.starts_with('/')) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == '\0') {
            return nullptr;
        }
        path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return nullptr;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) {
        return nullptr;
    }
    int connected = -1;
    do {
        connected =
            ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    // A Unix socket connects at once or not at all (EAGAIN: the backlog is full).
    const int flags = connected == 0 ? ::fcntl(fd.get(), F_GETFL) : -1;
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return nullptr;
    }
    return wl_display_connect_to_fd(fd.release()); // closes the descriptor if it fails
}

bool roundTripWithin(wl_display* display, std::chrono::milliseconds bound) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    if (callback == nullptr) {
        return false;
    }
    wl_callback_add_listener(callback, &doneListener, &done);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done) {
        if (wl_display_dispatch_pending(display) < 0 ||
            (wl_display_flush(display) < 0 && errno != EAGAIN)) {
            break;
        }
        if (done || wl_display_prepare_read(display) != 0) {
            continue;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        const int ready =
            left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready > 0) {
            if (wl_display_read_events(display) < 0) {
                break;
            }
        } else {
            wl_display_cancel_read(display);
            if (ready == 0 || errno != EINTR) {
                break;
            }
        }
    }
    wl_callback_destroy(callback);
    return done;
}

} // namespace platform::wayland
