#include "DisplayEvents.hpp"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <wayland-client.h>

namespace platform::wayland {

std::optional<int> dispatchWithoutWaiting(wl_display* display) {
    int handled = wl_display_dispatch_pending(display);
    if (handled < 0) {
        return std::nullopt;
    }
    if (wl_display_prepare_read(display) == 0) {
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        (void)wl_display_flush(display);
        int ready = 0;
        do {
            ready = ::poll(&readable, 1, 0);
        } while (ready < 0 && errno == EINTR);
        if (ready > 0) {
            if (wl_display_read_events(display) < 0 ||
                (readable.revents & (POLLHUP | POLLERR)) != 0) {
                return std::nullopt;
            }
        } else {
            wl_display_cancel_read(display);
        }
        const int more = wl_display_dispatch_pending(display);
        if (more < 0) {
            return std::nullopt;
        }
        handled += std::max(more, 0);
    }
    if (wl_display_get_error(display) != 0) {
        return std::nullopt;
    }
    return handled;
}

} // namespace platform::wayland
