#include "DesktopChoice.hpp"
#include "MacDesktop.hpp"

namespace platform::desktops {

// The native model itself: the only desktop a macOS build has besides headless.
const DesktopChoice& macos() {
    static const DesktopChoice choice{"macos", &alwaysNamed,
                                      [](const DesktopOptions&) -> std::unique_ptr<Desktop> {
                                          return std::make_unique<macos::MacDesktop>();
                                      },
                                      "", false};
    return choice;
}

} // namespace platform::desktops
