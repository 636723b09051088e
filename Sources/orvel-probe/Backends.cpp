#include "Backends.hpp"

#include "Log.hpp"
#include "desktop/SourceDesktop.hpp"
#include "headless/HeadlessWindowSource.hpp"

#if defined(ORVEL_BACKEND_MACOS)
#include "MacDesktop.hpp"
#endif
#if defined(ORVEL_BACKEND_X11)
#include "X11WindowSource.hpp"
#endif

#include <string>

namespace probe {
namespace {

#if defined(ORVEL_BACKEND_MACOS)
std::unique_ptr<platform::Desktop> macos(const DesktopOptions&) {
    return std::make_unique<platform::macos::MacDesktop>();
}
#endif

#if defined(ORVEL_BACKEND_X11)
std::unique_ptr<platform::Desktop> x11(const DesktopOptions& options) {
    auto source = platform::x11::X11WindowSource::connect(options.elementTree);
    if (!source) {
        return nullptr;
    }
    return std::make_unique<platform::SourceDesktop>(std::move(source));
}
#endif

std::unique_ptr<platform::Desktop> headless(const DesktopOptions&) {
    return std::make_unique<platform::SourceDesktop>(
        std::make_unique<platform::headless::HeadlessWindowSource>());
}

constexpr Backend table[] = {
#if defined(ORVEL_BACKEND_MACOS)
    {"macos", &macos, ""},
#endif
#if defined(ORVEL_BACKEND_X11)
    {"x11", &x11, "keine Verbindung zum X-Server"},
#endif
    {"headless", &headless, ""},
};

} // namespace

std::span<const Backend> backends() {
    return table;
}

std::unique_ptr<platform::Desktop> chooseDesktop(std::string_view forced,
                                                 const DesktopOptions& options,
                                                 platform::StandardStreams& errors) {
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
        if (auto desktop = backend.create(options)) {
            return desktop;
        }
        if (!backend.unavailable.empty()) {
            log(errors, backend.unavailable);
        }
    }
    return headless(options);
}

} // namespace probe
