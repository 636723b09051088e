// A Wayland compositor that offers nothing but the core display, as KDE Plasma and GNOME are
// to a client that looks for the foreign-toplevel manager. Prints its socket's name (in
// XDG_RUNTIME_DIR), then serves until killed.
#include <cstdio>
#include <wayland-server-core.h>

int main() {
    wl_display* display = wl_display_create();
    const char* name = display != nullptr ? wl_display_add_socket_auto(display) : nullptr;
    if (name == nullptr) {
        return 1;
    }
    std::printf("%s\n", name);
    std::fflush(stdout);
    wl_display_run(display);
    return 0;
}
