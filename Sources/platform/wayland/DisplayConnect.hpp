// A connection to the compositor that never holds the probe: the connect does not wait on a
// full backlog, and a round trip at a desktop's start waits at most its bound.
#pragma once

#include <chrono>

struct wl_display;

namespace platform::wayland {

// The display WAYLAND_DISPLAY names (or the connection WAYLAND_SOCKET hands over), as
// wl_display_connect finds it, connected without waiting; null when there is none or its
// backlog is full.
wl_display* connectDisplay();

// Sends what is queued and dispatches until the compositor has answered everything asked
// before; false when it did not within the bound, or the connection failed.
bool roundTripWithin(wl_display* display, std::chrono::milliseconds bound);

} // namespace platform::wayland
