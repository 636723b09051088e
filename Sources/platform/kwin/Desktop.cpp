#include "DesktopChoice.hpp"
#include "KWinScript.hpp"
#include "atspi/Beside.hpp"
#include "desktop/SourceDesktop.hpp"

#include <string_view>

namespace platform::desktops {
namespace {

// A KDE Plasma session on Wayland: anything else that owns KWin's bus name is not KWin.
bool kdeSessionNamed() {
    if (!environmentNames("WAYLAND_DISPLAY")) {
        return false;
    }
    if (environmentNames("KDE_SESSION_VERSION")) {
        return true;
    }
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    std::string_view rest = desktops != nullptr ? desktops : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        if (rest.substr(0, colon) == "KDE") {
            return true;
        }
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

} // namespace

const DesktopChoice& kwin() {
    static const DesktopChoice choice{"kwin", &kdeSessionNamed,
                                      [](const DesktopOptions& options) {
                                          return desktopOn(
                                              kwin::KWinScript::connect(options.errors),
                                              atspi::besideWindows(options.elementTree));
                                      },
                                      "keine Verbindung zu KWin über den Sitzungsbus", false};
    return choice;
}

} // namespace platform::desktops
