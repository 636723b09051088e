// Pieces shared by the X11 desktop's files.
#pragma once

#include "CompoundText.hpp"
#include "DesktopEntry.hpp"
#include "X11WindowSource.hpp"

#include <cstdlib>
#include <cstring>
#include <string>
#include <xcb/xcb.h>

namespace platform::x11 {

// Owns a reply (or error) that xcb allocated with malloc.
template <typename T> class Reply {
public:
    explicit Reply(T* reply) : reply_(reply) {}
    ~Reply() { std::free(reply_); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return reply_; }
    T* get() const { return reply_; }
    explicit operator bool() const { return reply_ != nullptr; }

private:
    T* reply_;
};

// The property types of text that are not STRING.
struct TextTypes {
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t compoundText = XCB_ATOM_NONE;
};

struct X11WindowSource::Atoms {
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t wmName = XCB_ATOM_NONE; // _NET_WM_NAME
    xcb_atom_t wmPid = XCB_ATOM_NONE;
    xcb_atom_t gtkApplicationId = XCB_ATOM_NONE;
    TextTypes text;
};

struct PropertyValue {
    std::uint8_t format = 0;
    xcb_atom_t type = XCB_ATOM_NONE;
    std::string bytes;
    bool truncated = false; // longer than the read asked for
};

enum class PropertyStatus { present, missing, windowGone };

// Texts (titles, classes, application ids) are read up to 1 MiB and cut at a character
// boundary beyond it.
constexpr std::uint32_t maxTextWords = 262144;

// Requests can be sent together and their replies awaited afterwards: one round trip.
xcb_get_property_cookie_t requestProperty(xcb_connection_t* connection, xcb_window_t window,
                                          xcb_atom_t property, std::uint32_t maxWords);
// A property of any type; absent when the window has none or is gone.
std::optional<PropertyValue> awaitProperty(xcb_connection_t* connection,
                                           xcb_get_property_cookie_t cookie,
                                           PropertyStatus* status = nullptr);
std::optional<PropertyValue> readProperty(xcb_connection_t* connection, xcb_window_t window,
                                          xcb_atom_t property, std::uint32_t maxWords,
                                          PropertyStatus* status = nullptr);

// The text of an 8-bit property as UTF-8: UTF8_STRING with invalid bytes replaced,
// COMPOUND_TEXT converted, STRING kept when it is valid UTF-8 and read as Latin-1 otherwise.
std::string textOfProperty(const PropertyValue& value, const TextTypes& types);

// The window's title: _NET_WM_NAME, else WM_NAME, in whatever type the client wrote it. Both
// are asked for at once: one round trip, sent with others where it can be.
struct TitleRequest {
    xcb_get_property_cookie_t netWmName;
    xcb_get_property_cookie_t wmName;
};
TitleRequest requestTitle(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t netWmName);
WindowRead awaitTitle(xcb_connection_t* connection, const TitleRequest& request,
                      const TextTypes& types);

// The desktop entry's Name for an application id, from the XDG data directories.
using freedesktop::desktopEntryName;

} // namespace platform::x11
