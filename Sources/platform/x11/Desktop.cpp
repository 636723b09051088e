#include "DesktopChoice.hpp"
#include "Log.hpp"
#include "X11WindowSource.hpp"
#include "atspi/Beside.hpp"
#include "desktop/SourceDesktop.hpp"

namespace platform::desktops {
namespace {

std::unique_ptr<Desktop> create(const DesktopOptions& options) {
    auto desktop =
        desktopOn(x11::X11WindowSource::connect(), atspi::besideWindows(options.elementTree));
    if (desktop && !options.forced && options.errors != nullptr &&
        environmentNames("WAYLAND_DISPLAY")) {
        // A Wayland session whose compositor only XWayland lets the probe see.
        probe::log(*options.errors, "Wayland-Sitzung: nur X11-Fenster (XWayland) sind sichtbar, "
                                    "native Wayland-Fenster nicht");
    }
    return desktop;
}

} // namespace

const DesktopChoice& x11() {
    static const DesktopChoice choice{"x11", &alwaysNamed, &create, "keine Verbindung zum X-Server",
                                      true};
    return choice;
}

} // namespace platform::desktops
