// Moves KWin's pointer by a pixel through KDE's fake-input protocol, as a user's hand would:
// the end-to-end tests' input on KWin, which has no other way in from outside. Exits 0 once
// the compositor has taken the request, 1 when it does not offer the protocol.
#include "kde-fake-input-client.h"

#include <cstdint>
#include <cstring>
#include <wayland-client.h>

namespace {

struct Found {
    std::uint32_t name = 0;
};

void onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        static_cast<Found*>(data)->name = name;
    }
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener listener{onGlobal, onGlobalRemove};

} // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return 1;
    }
    Found found;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &found);
    if (wl_display_roundtrip(display) < 0 || found.name == 0) {
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        return 1;
    }
    auto* input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, found.name, &org_kde_kwin_fake_input_interface, 1));
    org_kde_kwin_fake_input_authenticate(input, "orvel-probe tests", "user input");
    org_kde_kwin_fake_input_pointer_motion(input, wl_fixed_from_int(1), wl_fixed_from_int(1));
    const bool taken = wl_display_roundtrip(display) >= 0;
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(input)); // the protocol has no destructor
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return taken ? 0 : 1;
}
