#include "DesktopChoice.hpp"
#include "HeadlessWindowSource.hpp"
#include "desktop/SourceDesktop.hpp"

namespace platform::desktops {

// No windows at all: always starts, so it comes last and is where every failed choice ends.
const DesktopChoice& headless() {
    static const DesktopChoice choice{"headless", &alwaysNamed,
                                      [](const DesktopOptions&) {
                                          return desktopOn(
                                              std::make_unique<headless::HeadlessWindowSource>());
                                      },
                                      "", false};
    return choice;
}

} // namespace platform::desktops
