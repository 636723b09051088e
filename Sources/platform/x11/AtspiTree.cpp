// The window dump's element tree on Linux, read through AT-SPI. The attributes map as:
//   AXRole -> role name, AXRoleDescription -> localized role name,
//   AXIdentifier -> accessible id, AXDescription -> description, AXChildren -> children.
// AXSubrole and AXHelp have no counterpart in this AT-SPI version and are left out.
#include "X11Internal.hpp"

#include <atspi/atspi.h>
#include <cstdlib>
#include <utility>

namespace platform::x11 {
namespace {

struct AtspiElement final : Element {
    explicit AtspiElement(AtspiAccessible* accessible) : accessible(accessible) {}
    ~AtspiElement() override { g_object_unref(accessible); }
    AtspiElement(const AtspiElement&) = delete;
    AtspiElement& operator=(const AtspiElement&) = delete;
    AtspiAccessible* accessible; // one reference, owned
};

// Owns a reference to an accessible that is not handed out.
struct Held {
    explicit Held(AtspiAccessible* accessible) : accessible(accessible) {}
    ~Held() {
        if (accessible != nullptr) {
            g_object_unref(accessible);
        }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    AtspiAccessible* release() { return std::exchange(accessible, nullptr); }
    AtspiAccessible* accessible;
};

bool connected() {
    // Without a session bus there is no accessibility bus to find, and AT-SPI would try to
    // start one; the dump then reports no focused window instead.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0') {
        return false;
    }
    static const int initialized = atspi_init();
    return initialized >= 0;
}

std::optional<std::string> text(gchar* value, GError* error) {
    if (error != nullptr) {
        g_error_free(error);
        g_free(value);
        return std::nullopt;
    }
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string result(value);
    g_free(value);
    return result;
}

bool isActive(AtspiAccessible* accessible) {
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    if (states == nullptr) {
        return false;
    }
    const bool active = atspi_state_set_contains(states, ATSPI_STATE_ACTIVE) != 0;
    g_object_unref(states);
    return active;
}

int childCount(AtspiAccessible* accessible) {
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(accessible, &error);
    if (error != nullptr) {
        g_error_free(error);
        return 0;
    }
    return count;
}

AtspiAccessible* child(AtspiAccessible* accessible, int index) {
    GError* error = nullptr;
    AtspiAccessible* result = atspi_accessible_get_child_at_index(accessible, index, &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    return result;
}

} // namespace

bool isAtspiElement(const Element& element) {
    return dynamic_cast<const AtspiElement*>(&element) != nullptr;
}

ElementRef atspiFocusedWindow(ProcessId pid) {
    if (!connected()) {
        return nullptr;
    }
    const Held desktop(atspi_get_desktop(0));
    if (desktop.accessible == nullptr) {
        return nullptr;
    }
    const int applications = childCount(desktop.accessible);
    for (int i = 0; i < applications; ++i) {
        const Held application(child(desktop.accessible, i));
        if (application.accessible == nullptr) {
            continue;
        }
        GError* error = nullptr;
        const guint applicationPid = atspi_accessible_get_process_id(application.accessible, &error);
        if (error != nullptr) {
            g_error_free(error);
            continue;
        }
        if (static_cast<ProcessId>(applicationPid) != pid) {
            continue;
        }
        const int windows = childCount(application.accessible);
        for (int w = 0; w < windows; ++w) {
            Held window(child(application.accessible, w));
            if (window.accessible != nullptr && isActive(window.accessible)) {
                return std::make_shared<AtspiElement>(window.release());
            }
        }
    }
    return nullptr;
}

AttributeRead atspiAttribute(const Element& element, std::string_view attribute) {
    AtspiAccessible* accessible = static_cast<const AtspiElement&>(element).accessible;
    GError* error = nullptr;
    std::optional<std::string> value;
    if (attribute == "AXRole") {
        value = text(atspi_accessible_get_role_name(accessible, &error), error);
    } else if (attribute == "AXRoleDescription") {
        value = text(atspi_accessible_get_localized_role_name(accessible, &error), error);
    } else if (attribute == "AXIdentifier") {
        value = text(atspi_accessible_get_accessible_id(accessible, &error), error);
    } else if (attribute == "AXDescription") {
        value = text(atspi_accessible_get_description(accessible, &error), error);
    } else if (attribute == "AXTitle") {
        value = text(atspi_accessible_get_name(accessible, &error), error);
    } else if (attribute == "AXChildren") {
        std::vector<ElementRef> children;
        const int count = childCount(accessible);
        for (int i = 0; i < count; ++i) {
            if (AtspiAccessible* item = child(accessible, i)) {
                children.push_back(std::make_shared<AtspiElement>(item));
            }
        }
        return {AxResult::success, std::move(children)};
    } else {
        return {AxResult::unsupported, std::nullopt};
    }
    if (!value) {
        return {AxResult::noValue, std::nullopt};
    }
    return {AxResult::success, std::move(*value)};
}

} // namespace platform::x11
