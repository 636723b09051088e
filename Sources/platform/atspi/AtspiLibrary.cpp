#include "AtspiLibrary.hpp"

#include "posix/RuntimeSymbols.hpp"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>

namespace platform::atspi {
namespace {

const Api* load() {
    void* atspi = dlopen("libatspi.so.0", RTLD_NOW | RTLD_LOCAL);
    void* gobject = dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    void* glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (atspi == nullptr || gobject == nullptr || glib == nullptr) {
        return nullptr;
    }
    static Api api{};
    const bool bound =
        bindSymbol(atspi, "atspi_init", api.init) &&
        bindSymbol(atspi, "atspi_set_timeout", api.setTimeout) &&
        bindSymbol(atspi, "atspi_get_desktop", api.getDesktop) &&
        bindSymbol(atspi, "atspi_accessible_get_child_count", api.childCount) &&
        bindSymbol(atspi, "atspi_accessible_get_child_at_index", api.childAtIndex) &&
        bindSymbol(atspi, "atspi_accessible_get_process_id", api.processId) &&
        bindSymbol(atspi, "atspi_accessible_get_state_set", api.stateSet) &&
        bindSymbol(atspi, "atspi_state_set_contains", api.stateSetContains) &&
        bindSymbol(atspi, "atspi_accessible_get_role", api.role) &&
        bindSymbol(atspi, "atspi_accessible_get_role_name", api.roleName) &&
        bindSymbol(atspi, "atspi_accessible_get_localized_role_name", api.localizedRoleName) &&
        bindSymbol(atspi, "atspi_accessible_get_accessible_id", api.accessibleId) &&
        bindSymbol(atspi, "atspi_accessible_get_description", api.description) &&
        bindSymbol(atspi, "atspi_accessible_get_name", api.name) &&
        bindSymbol(atspi, "atspi_accessible_get_document_iface", api.documentOf) &&
        bindSymbol(atspi, "atspi_document_get_document_attribute_value", api.documentAttribute) &&
        bindSymbol(gobject, "g_object_unref", api.objectUnref) &&
        bindSymbol(glib, "g_free", api.free) && bindSymbol(glib, "g_error_free", api.errorFree);
    return bound ? &api : nullptr;
}

} // namespace

const Api* library() {
    static const Api* const api = load();
    return api;
}

bool connected() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0' || library() == nullptr) {
        return false;
    }
    static const int initialized = library()->init();
    return initialized >= 0;
}

std::optional<std::string> text(gchar* value, GError** error) {
    if (*error != nullptr) {
        library()->errorFree(*error);
        *error = nullptr;
        library()->free(value);
        return std::nullopt;
    }
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string result(value);
    library()->free(value);
    return result;
}

std::optional<std::string> nameOf(AtspiAccessible* accessible) {
    GError* error = nullptr;
    gchar* name = library()->name(accessible, &error);
    return text(name, &error);
}

bool hasState(AtspiAccessible* accessible, AtspiStateType state) {
    const Held<AtspiStateSet> states(library()->stateSet(accessible));
    return states.object != nullptr && library()->stateSetContains(states.object, state) != 0;
}

int childCount(AtspiAccessible* accessible) {
    GError* error = nullptr;
    const int count = library()->childCount(accessible, &error);
    if (error != nullptr) {
        library()->errorFree(error);
        return 0;
    }
    return count;
}

AtspiAccessible* child(AtspiAccessible* accessible, int index) {
    GError* error = nullptr;
    AtspiAccessible* result = library()->childAtIndex(accessible, index, &error);
    if (error != nullptr) {
        library()->errorFree(error);
    }
    return result;
}

std::optional<std::size_t> chooseFrame(const std::vector<FrameCandidate>& candidates,
                                       bool oneProcess) {
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (oneProcess && candidates[i].pid != candidates.front().pid) {
            return std::nullopt;
        }
        if (!chosen || (candidates[i].active && !candidates[*chosen].active)) {
            chosen = i;
        }
    }
    return chosen;
}

AtspiAccessible* focusedWindow(ProcessId pid, const std::optional<std::string>& title,
                               std::chrono::steady_clock::time_point deadline,
                               const ProcessCheck& mayAnswer) {
    if (!connected()) {
        return nullptr;
    }
    const Held<AtspiAccessible> desktop(library()->getDesktop(0));
    if (desktop.object == nullptr) {
        return nullptr;
    }
    std::vector<FrameCandidate> candidates;
    std::vector<AtspiAccessible*> frames; // one reference each
    const auto release = [&frames] {
        for (AtspiAccessible* frame : frames) {
            if (frame != nullptr) {
                library()->objectUnref(frame);
            }
        }
    };
    // Bounded like the walk under the frame: a desktop or an application that claims millions
    // of children is asked for these many at most, and never past the deadline.
    constexpr int maxApplications = 512;
    constexpr int maxWindowsPerApplication = 64;
    const int applications = std::min(childCount(desktop.object), maxApplications);
    for (int i = 0; i < applications && std::chrono::steady_clock::now() < deadline; ++i) {
        const Held<AtspiAccessible> application(child(desktop.object, i));
        if (application.object == nullptr) {
            continue;
        }
        GError* error = nullptr;
        const auto applicationPid =
            static_cast<ProcessId>(library()->processId(application.object, &error));
        if (error != nullptr) {
            library()->errorFree(error);
            continue;
        }
        if ((pid != 0 && applicationPid != pid) ||
            (pid == 0 && mayAnswer && !mayAnswer(applicationPid))) {
            continue;
        }
        const int windows = std::min(childCount(application.object), maxWindowsPerApplication);
        for (int w = 0; w < windows && std::chrono::steady_clock::now() < deadline; ++w) {
            Held<AtspiAccessible> window(child(application.object, w));
            if (window.object == nullptr) {
                continue;
            }
            const bool active = hasState(window.object, ATSPI_STATE_ACTIVE);
            if (active || (title && !title->empty() && nameOf(window.object) == title)) {
                candidates.push_back({applicationPid, active});
                frames.push_back(window.release());
            }
        }
    }
    // Without a pid or a check (the window dump on a desktop that tells no pid) any process's
    // frame will do, as it always has for the dump.
    const auto chosen = chooseFrame(candidates, pid != 0 || static_cast<bool>(mayAnswer));
    AtspiAccessible* frame = chosen ? std::exchange(frames[*chosen], nullptr) : nullptr;
    release();
    return frame;
}

} // namespace platform::atspi
