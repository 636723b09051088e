#include "WindowReport.hpp"

#include <limits>
#include <nlohmann/json.hpp>

namespace platform::dbus {

std::optional<Report> parseReport(std::string_view json) {
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    const auto window = parsed.find("window");
    if (window == parsed.end()) {
        return std::nullopt;
    }
    Report report;
    if (window->is_null()) {
        return report;
    }
    if (!window->is_object()) {
        return std::nullopt;
    }
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = window->find(key);
        if (found == window->end() || !found->is_string()) {
            return std::nullopt;
        }
        return found->get<std::string>();
    };
    auto id = text("id");
    auto application = text("app");
    auto caption = text("caption");
    if (!id || id->empty() || !application || !caption) {
        return std::nullopt;
    }
    ProcessId pid = 0;
    if (const auto found = window->find("pid"); found != window->end()) {
        if (!found->is_number_integer() || found->get<std::int64_t>() < 0 ||
            found->get<std::int64_t>() > std::numeric_limits<ProcessId>::max()) {
            return std::nullopt;
        }
        pid = static_cast<ProcessId>(found->get<std::int64_t>());
    }
    if (const auto found = window->find("private"); found != window->end()) {
        if (!found->is_boolean()) {
            return std::nullopt;
        }
        if (found->get<bool>()) {
            caption->clear(); // whatever a helper sent, a private window's title goes no further
        }
    }
    report.window =
        ReportedWindow{std::move(*id), std::move(*application), std::move(*caption), pid};
    return report;
}

} // namespace platform::dbus
