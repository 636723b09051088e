// The least a program can do with the probe's helpers inside the compositor: ask the same KWin
// script (kwin) or GNOME Shell extension (gnome) to report to its bus name, and print one word
// per report, with no parsing, no identity and no JSON. Linked against libsystemd directly. A
// KWin script stays loaded when the receiver is killed; the benchmark ends with its KWin. The
// extension takes only a program named orvel-probe: bench/gnome.py runs a copy of that name.
//   bare-report-receiver kwin|gnome
#include "FocusScript.hpp"

#include <cstdio>
#include <string>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace {

int report(sd_bus_message* call, void*, sd_bus_error*) {
    std::fputs("focus\n", stdout);
    std::fflush(stdout);
    return sd_bus_reply_method_return(call, nullptr);
}

// The extension's report: a signal to this receiver, taken with Received (no reply expected).
int signalled(sd_bus_message* signal, void*, sd_bus_error*) {
    std::fputs("focus\n", stdout);
    std::fflush(stdout);
    sd_bus_message* received = nullptr;
    sd_bus* bus = sd_bus_message_get_bus(signal);
    if (sd_bus_message_new_method_call(bus, &received, "org.gnome.Shell",
                                       "/org/orvel/ProbeExtension", "org.orvel.ProbeExtension",
                                       "Received") >= 0) {
        (void)sd_bus_message_set_expect_reply(received, 0);
        (void)sd_bus_send(bus, received, nullptr);
        sd_bus_message_unref(received);
    }
    return 0;
}

const sd_bus_vtable vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Report", "s", "", report, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// Loads the script into KWin and runs it, as the probe does.
bool loadKWinScript(sd_bus* bus, const char* unique) {
    const auto script = platform::kwin::focusScript(unique);
    const std::string path = "/tmp/orvel-bare-" + std::to_string(getpid()) + ".js";
    const std::string name = "orvel-bare-" + std::to_string(getpid());
    FILE* file = std::fopen(path.c_str(), "w");
    if (!script || file == nullptr) {
        return false;
    }
    std::fputs(script->c_str(), file);
    std::fclose(file);
    sd_bus_message* reply = nullptr;
    int id = -1;
    if (sd_bus_call_method(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                           "loadScript", nullptr, &reply, "ss", path.c_str(), name.c_str()) < 0 ||
        sd_bus_message_read(reply, "i", &id) < 0 || id < 0) {
        return false;
    }
    sd_bus_message_unref(reply);
    const std::string object = "/" + std::to_string(id);
    // As the probe does: the number may name another script, start() runs ours in any case.
    (void)sd_bus_call_method(bus, "org.kde.KWin", object.c_str(), "org.kde.kwin.Script", "run",
                             nullptr, nullptr, "");
    (void)sd_bus_call_method(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start",
                             nullptr, nullptr, "");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string helper = argc > 1 ? argv[1] : "";
    sd_bus* bus = nullptr;
    const char* unique = nullptr;
    if (sd_bus_open_user(&bus) < 0 || sd_bus_get_unique_name(bus, &unique) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, "/org/orvel/Probe", "org.orvel.Probe", vtable,
                                 nullptr) < 0) {
        return 1;
    }
    if (helper == "kwin") {
        if (!loadKWinScript(bus, unique)) {
            return 1;
        }
    } else if (helper == "gnome") {
        if (sd_bus_add_match(bus, nullptr,
                             "type='signal',path='/org/orvel/Probe',interface='org.orvel.Probe',"
                             "member='Report'",
                             signalled, nullptr) < 0 ||
            sd_bus_call_method(bus, "org.gnome.Shell", "/org/orvel/ProbeExtension",
                               "org.orvel.ProbeExtension", "Subscribe", nullptr, nullptr, "") < 0) {
            return 1;
        }
    } else {
        std::fputs("usage: bare-report-receiver kwin|gnome\n", stderr);
        return 2;
    }
    while (sd_bus_process(bus, nullptr) >= 0) {
        (void)sd_bus_wait(bus, UINT64_MAX);
    }
    return 0;
}
