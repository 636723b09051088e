#include "Backends.hpp"

#include "Log.hpp"
#include "desktop/SourceDesktop.hpp"
#include "headless/HeadlessWindowSource.hpp"

#if defined(ORVEL_BACKEND_MACOS)
#include "MacDesktop.hpp"
#endif
#if defined(ORVEL_BACKEND_SWAY)
#include "SwayWindowSource.hpp"
#endif
#if defined(ORVEL_BACKEND_WLROOTS)
#include "ForeignToplevelSource.hpp"
#endif
#if defined(ORVEL_BACKEND_KWIN)
#include "KWinScript.hpp"
#endif
#if defined(ORVEL_BACKEND_GNOME)
#include "ShellExtension.hpp"
#endif
#if defined(ORVEL_BACKEND_X11)
#include "X11WindowSource.hpp"
#endif
#if defined(ORVEL_BACKEND_WINDOWS)
#include "WinEventSource.hpp"
#endif

#include <cstdlib>
#include <string>

namespace probe {
namespace {

bool always() {
    return true;
}

bool environmentNames(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The Wayland desktops; on X11 the X11 source sees every window already.
[[maybe_unused]] bool waylandNamed() {
    return environmentNames("WAYLAND_DISPLAY");
}

#if defined(ORVEL_BACKEND_MACOS)
std::unique_ptr<platform::Desktop> macos(const DesktopOptions&) {
    return std::make_unique<platform::macos::MacDesktop>();
}
#endif

// A desktop on a window source, or null when the source could not connect.
std::unique_ptr<platform::Desktop> on(std::unique_ptr<platform::WindowSource> source) {
    if (!source) {
        return nullptr;
    }
    return std::make_unique<platform::SourceDesktop>(std::move(source));
}

#if defined(ORVEL_BACKEND_SWAY)
bool swayNamed() {
    return environmentNames("SWAYSOCK") || environmentNames("I3SOCK");
}

std::unique_ptr<platform::Desktop> sway(const DesktopOptions& options) {
    return on(platform::sway::SwayWindowSource::connect(options.elementTree));
}
#endif

#if defined(ORVEL_BACKEND_WLROOTS)
std::unique_ptr<platform::Desktop> wlroots(const DesktopOptions& options) {
    return on(platform::wlroots::ForeignToplevelSource::connect(options.elementTree));
}
#endif

#if defined(ORVEL_BACKEND_KWIN)
// A KDE Plasma session: anything else that owns KWin's bus name is not KWin.
bool kdeSessionNamed() {
    if (!waylandNamed()) {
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

std::unique_ptr<platform::Desktop> kwin(const DesktopOptions& options) {
    return on(platform::kwin::KWinScript::connect(options.elementTree, options.errors));
}
#endif

#if defined(ORVEL_BACKEND_GNOME)
std::unique_ptr<platform::Desktop> gnome(const DesktopOptions& options) {
    auto connection = platform::gnome::ShellExtension::connect(options.elementTree);
    if (connection.extensionMissing && options.errors != nullptr) {
        log(*options.errors, "GNOME Shell ohne die Erweiterung orvel-probe@orvel: einrichten mit "
                             "install-gnome-extension.sh aus orvel-probe, wirksam ab der "
                             "nächsten Anmeldung");
    }
    return on(std::move(connection.source));
}
#endif

#if defined(ORVEL_BACKEND_X11)
std::unique_ptr<platform::Desktop> x11(const DesktopOptions& options) {
    return on(platform::x11::X11WindowSource::connect(options.elementTree));
}
#endif

#if defined(ORVEL_BACKEND_WINDOWS)
std::unique_ptr<platform::Desktop> windows(const DesktopOptions& options) {
    return on(platform::windows::WinEventSource::connect(options.elementTree));
}
#endif

std::unique_ptr<platform::Desktop> headless(const DesktopOptions&) {
    return on(std::make_unique<platform::headless::HeadlessWindowSource>());
}

constexpr Backend table[] = {
#if defined(ORVEL_BACKEND_MACOS)
    {"macos", &always, &macos, "", false},
#endif
#if defined(ORVEL_BACKEND_SWAY)
    {"sway", &swayNamed, &sway, "keine Verbindung zum sway-Socket", true},
#endif
#if defined(ORVEL_BACKEND_WLROOTS)
    {"wlroots", &waylandNamed, &wlroots,
     "keine Wayland-Verbindung mit zwlr_foreign_toplevel_manager_v1", false},
#endif
#if defined(ORVEL_BACKEND_KWIN)
    {"kwin", &kdeSessionNamed, &kwin, "keine Verbindung zu KWin über den Sitzungsbus", false},
#endif
#if defined(ORVEL_BACKEND_GNOME)
    {"gnome", &waylandNamed, &gnome,
     "keine Verbindung zur GNOME-Shell-Erweiterung über den Sitzungsbus", false},
#endif
#if defined(ORVEL_BACKEND_X11)
    {"x11", &always, &x11, "keine Verbindung zum X-Server", true},
#endif
#if defined(ORVEL_BACKEND_WINDOWS)
    {"windows", &always, &windows, "keine WinEvent-Hooks für den Vordergrund", true},
#endif
    {"headless", &always, &headless, "", false},
};

} // namespace

std::span<const Backend> backends() {
    return table;
}

std::unique_ptr<platform::Desktop> chooseDesktop(std::string_view forced,
                                                 const DesktopOptions& asked,
                                                 platform::StandardStreams& errors) {
    DesktopOptions options = asked;
    options.errors = &errors;
    if (!forced.empty()) {
        for (const Backend& backend : table) {
            if (backend.name != forced) {
                continue;
            }
            if (auto desktop = backend.create(options)) {
                return desktop;
            }
            log(errors,
                "ORVEL_BACKEND=" + std::string(forced) + ": " + std::string(backend.unavailable));
            return headless(options);
        }
        log(errors, "unbekanntes Backend in ORVEL_BACKEND: " + std::string(forced));
        return headless(options);
    }
    for (const Backend& backend : table) {
        if (!backend.named()) {
            continue;
        }
        if (auto desktop = backend.create(options)) {
            if (backend.name == "x11" && environmentNames("WAYLAND_DISPLAY")) {
                // A Wayland session whose compositor only XWayland lets the probe see.
                log(errors, "Wayland-Sitzung: nur X11-Fenster (XWayland) sind sichtbar, "
                            "native Wayland-Fenster nicht");
            }
            return desktop;
        }
        if (backend.sayWhenPassedOver) {
            log(errors, backend.unavailable);
        }
    }
    return headless(options);
}

} // namespace probe
