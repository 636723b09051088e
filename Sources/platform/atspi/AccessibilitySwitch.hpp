// The desktop's accessibility switch: org.a11y.Status.IsEnabled of the accessibility bus's
// launcher on the session bus, which GNOME's settings and `busctl` set. Browsers build their
// trees only while it is on.
#pragma once

#include <chrono>
#include <optional>

namespace platform::atspi {

// True when the switch says off; false when on; absent when it cannot be read (no session
// bus, no installed launcher, no answer in 250 ms or by the deadline).
std::optional<bool> accessibilitySwitchedOff(std::chrono::steady_clock::time_point deadline);

} // namespace platform::atspi
