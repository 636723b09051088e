#include "ScriptLine.hpp"

#include "ProbeCore/Text.hpp"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace platform::script {
namespace {

constexpr double maxDelaySeconds = 86400;

std::string wrongType(const std::string& key) {
    return "\"" + key + "\" hat den falschen Typ";
}

} // namespace

Parsed parseLine(std::string_view line) {
    // Text that is not UTF-8 costs its bytes, not the line.
    const auto object = nlohmann::json::parse(
        probe::isValidUtf8(line) ? std::string(line) : probe::repairedUtf8(line), nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        return std::string("kein JSON-Objekt");
    }
    Step step;
    ToldWindow window;
    std::optional<std::string> name;
    bool none = false;
    bool anyWindowKey = false;
    for (const auto& [key, value] : object.items()) {
        if (key == "delay") {
            if (!value.is_number()) {
                return wrongType(key);
            }
            const double seconds = value.get<double>();
            if (!(seconds >= 0 && seconds <= maxDelaySeconds)) {
                return std::string("\"delay\" außerhalb von 0 bis 86400 Sekunden");
            }
            step.delaySeconds = seconds;
        } else if (key == "none") {
            if (!value.is_boolean() || !value.get<bool>()) {
                return std::string("\"none\" ist nur als true erlaubt");
            }
            none = true;
        } else if (key == "pid") {
            if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
                value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
                return std::string("\"pid\" ist keine Prozessnummer von 1 bis 2147483647");
            }
            window.active.application.processIdentifier = value.get<ProcessId>();
            anyWindowKey = true;
        } else if (key == "bundleId" || key == "app" || key == "title" || key == "window") {
            if (!value.is_string()) {
                return wrongType(key);
            }
            auto text = value.get<std::string>();
            if (key == "bundleId") {
                window.active.application.bundleIdentifier = std::move(text);
            } else if (key == "app") {
                window.active.application.localizedName = std::move(text);
            } else if (key == "title") {
                window.title = std::move(text);
            } else {
                name = std::move(text);
            }
            anyWindowKey = true;
        } else {
            return "unbekannter Schlüssel \"" + key + "\"";
        }
    }
    if (none) {
        if (anyWindowKey) {
            return std::string("\"none\" zusammen mit Angaben zu einem Fenster");
        }
        return step;
    }
    if (!anyWindowKey) {
        return std::string("weder ein Fenster noch \"none\"");
    }
    const auto& application = window.active.application;
    window.active.window =
        windowIdNamed(name ? "w" + *name
                           : "a" + application.bundleIdentifier.value_or("") + '\0' +
                                 application.localizedName.value_or("") + '\0' +
                                 std::to_string(application.processIdentifier));
    window.windowId = std::move(name);
    step.window = std::move(window);
    return step;
}

} // namespace platform::script
