// A scriptable X client for the end-to-end tests: one process that owns several windows, so
// that windows of the same application can be switched and retitled. Commands on standard
// input, one per line ("\n" in a title stands for a line feed):
//   window ID TITLE   create and map a window; answers "window ID XID"
//   title ID TITLE    set _NET_WM_NAME (UTF8_STRING) and WM_NAME
//   rawtitle ID TITLE set only WM_NAME, typed STRING, with the bytes as given
//   close ID          destroy the window; answers "closed ID"
//   activate ID       ask the window manager to activate it (a _NET_ACTIVE_WINDOW client
//                     message, as pagers send); answers "activated ID" once sent
//   prop ID NAME TYPE HEX   set an 8-bit property of any type to the hex bytes ("-": none)
//   setpid ID PID     set _NET_WM_PID to any number
//   delprop ID NAME   delete a property
//   unmap ID          unmap the window
//   setactive ID|root write the root's _NET_ACTIVE_WINDOW directly, as any client can
//   flood ID COUNT SIZE  retitle the window COUNT times, with titles of at least SIZE bytes,
//                     as fast as the server takes them, then to "final"
// Every command but window and close answers "done ID". With --no-pid as the second argument,
// windows carry no _NET_WM_PID.
#include "TitleEscapes.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using probe::testing::unescape;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    const std::string className = argc > 1 ? argv[1] : "ProbeTestClient";
    const bool withPid = !(argc > 2 && std::string(argv[2]) == "--no-pid");
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t netWmPid = atom(c, "_NET_WM_PID");
    const xcb_atom_t netActiveWindow = atom(c, "_NET_ACTIVE_WINDOW");
    std::map<std::string, xcb_window_t> windows;
    const std::string wmClass = className + '\0' + className + '\0';
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());

    std::string line;
    while (std::getline(std::cin, line)) {
        const auto space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        const auto second = rest.find(' ');
        const std::string id = rest.substr(0, second);
        const std::string title =
            second == std::string::npos ? "" : unescape(rest.substr(second + 1));
        if (command == "window") {
            const xcb_window_t window = xcb_generate_id(c);
            // Painted, so that XWayland gives the window a surface a compositor shows.
            const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 300, 200, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                                XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(wmClass.size()),
                                wmClass.data());
            if (withPid) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmPid, XCB_ATOM_CARDINAL,
                                    32, 1, &pid);
            }
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmName, utf8, 8,
                                static_cast<std::uint32_t>(title.size()), title.data());
            xcb_map_window(c, window);
            windows[id] = window;
            xcb_flush(c);
            // Answer once the window manager has mapped it, so it can be activated at once. A
            // window manager that is still starting may drop the request: ask again.
            bool mapped = false;
            while (!mapped && xcb_connection_has_error(c) == 0) {
                pollfd socket{xcb_get_file_descriptor(c), POLLIN, 0};
                while (!mapped) {
                    xcb_generic_event_t* event = xcb_poll_for_event(c);
                    if (event == nullptr) {
                        break;
                    }
                    mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                             reinterpret_cast<xcb_map_notify_event_t*>(event)->window == window;
                    std::free(event);
                }
                if (!mapped && ::poll(&socket, 1, 1000) == 0) {
                    xcb_map_window(c, window);
                    xcb_flush(c);
                }
            }
            std::cout << "window " << id << ' ' << window << std::endl;
        } else if (command == "title" || command == "rawtitle") {
            const xcb_window_t window = windows[id];
            if (command == "title") {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmName, utf8, 8,
                                    static_cast<std::uint32_t>(title.size()), title.data());
            } else {
                xcb_delete_property(c, window, netWmName);
            }
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                                8, static_cast<std::uint32_t>(title.size()), title.data());
            xcb_flush(c);
            std::cout << "titled " << id << std::endl;
        } else if (command == "activate") {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = windows[id];
            message.type = netActiveWindow;
            message.data.data32[0] = 2; // source: a pager, which window managers obey at once
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c, 0, screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
            xcb_flush(c);
            std::cout << "activated " << id << std::endl;
        } else if (command == "prop" || command == "setpid" || command == "delprop" ||
                   command == "unmap" || command == "setactive") {
            const xcb_window_t window = id == "root" ? screen->root : windows[id];
            std::istringstream words(second == std::string::npos ? "" : rest.substr(second + 1));
            std::string name, type, hex;
            words >> name >> type >> hex;
            if (command == "prop") {
                const std::string bytes = fromHex(hex == "-" ? "" : hex);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, name.c_str()),
                                    atom(c, type.c_str()), 8,
                                    static_cast<std::uint32_t>(bytes.size()), bytes.data());
            } else if (command == "setpid") {
                const auto value = static_cast<std::uint32_t>(std::stoul(name));
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmPid, XCB_ATOM_CARDINAL,
                                    32, 1, &value);
            } else if (command == "delprop") {
                xcb_delete_property(c, window, atom(c, name.c_str()));
            } else if (command == "unmap") {
                xcb_unmap_window(c, window);
            } else {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, netActiveWindow,
                                    XCB_ATOM_WINDOW, 32, 1, &window);
            }
            // A round trip, so that the change has reached the server when the answer comes.
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            std::cout << "done " << id << std::endl;
        } else if (command == "flood") {
            const xcb_window_t window = windows[id];
            std::istringstream words(rest.substr(second + 1));
            long count = 0;
            std::size_t size = 0;
            words >> count >> size;
            const std::string padding(size, '.');
            for (long i = 0; i <= count; ++i) {
                const std::string text =
                    i == count ? "final" : "flood " + std::to_string(i) + padding;
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmName, utf8, 8,
                                    static_cast<std::uint32_t>(text.size()), text.data());
                if (i % 1000 == 0) {
                    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                }
            }
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            std::cout << "done " << id << std::endl;
        } else if (command == "close") {
            xcb_destroy_window(c, windows[id]);
            windows.erase(id);
            xcb_flush(c);
            std::cout << "closed " << id << std::endl;
        }
    }
    xcb_disconnect(c);
    return 0;
}
