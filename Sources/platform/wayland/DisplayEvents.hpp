// One turn of a Wayland connection in the probe's poll loop, for every source that has one.
#pragma once

#include <optional>

struct wl_display;

namespace platform::wayland {

// Dispatches what libwayland has queued, then reads what the socket holds without waiting
// (flushing the requests queued meanwhile) and dispatches that: a burst costs one turn. The
// number of events handled; absent when the connection is lost (an error, or a hang-up with
// nothing left to read: the compositor gone).
std::optional<int> dispatchWithoutWaiting(wl_display* display);

} // namespace platform::wayland
