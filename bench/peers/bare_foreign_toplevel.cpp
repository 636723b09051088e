// The least a foreign-toplevel client can do to follow the focus: bind the manager and print
// one line whenever a window's done event completes its activation. The yardstick for the
// probe's wlroots source in bench/wayland.py.
#include "foreign-toplevel-management-client.h"

#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <wayland-client.h>

namespace {

struct Window {
    bool pending = false;
    bool activated = false;
};

void noTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void noOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void onState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    const auto* values = static_cast<const std::uint32_t*>(states->data);
    bool activated = false;
    for (std::size_t i = 0; i < states->size / 4; ++i) {
        activated = activated || values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    }
    static_cast<Window*>(data)->pending = activated;
}
void onDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* window = static_cast<Window*>(data);
    if (window->pending && !window->activated) {
        (void)::write(1, "focus\n", 6);
    }
    window->activated = window->pending;
}
void onClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    delete static_cast<Window*>(data); // NOLINT: owned by the handle's user data
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
}
void noParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

constexpr zwlr_foreign_toplevel_handle_v1_listener handleListener = {
    noTitle, noTitle, noOutput, noOutput, onState, onDone, onClosed, noParent};

void onToplevel(void*, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, new Window);
}
void onFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}
constexpr zwlr_foreign_toplevel_manager_v1_listener managerListener = {onToplevel, onFinished};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
        auto* manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, 3));
        zwlr_foreign_toplevel_manager_v1_add_listener(manager, &managerListener, nullptr);
        *static_cast<bool*>(data) = true;
    }
}
void noRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener registryListener = {onGlobal, noRemove};

} // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return 1;
    }
    bool bound = false;
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &bound);
    wl_display_roundtrip(display);
    if (!bound) {
        return 1;
    }
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
