#include "WindowDump.hpp"

#include "Log.hpp"

#include <string>

namespace probe::WindowDump {

void run(platform::Platform& platform) {
    const auto app = platform.workspace.frontmostApplication();
    if (!app) {
        return;
    }
    const std::string bundleId = app->bundleIdentifier.value_or("?");
    const platform::ElementRef appElement =
        platform.accessibility.createApplication(app->processIdentifier);
    const platform::ElementRef* window = nullptr;
    platform::AttributeRead read;
    if (appElement) {
        read = platform.accessibility.copyAttributeValue(*appElement, platform::ax::focusedWindow);
        if (read.result == platform::AxResult::success) {
            window = platform::asElement(read.value);
        }
    }
    if (window == nullptr || !*window) {
        log(platform.streams, "kein fokussiertes Fenster für " + bundleId);
        return;
    }
    log(platform.streams, "App: " + bundleId);
    dump(platform, **window, 0, 2);
}

void dump(platform::Platform& platform, const platform::Element& element, int depth, int maxDepth) {
    std::string line(static_cast<std::size_t>(depth > 0 ? depth : 0) * 2, ' ');
    bool first = true;
    for (const std::string_view key : keys) {
        const auto read = platform.accessibility.copyAttributeValue(element, key);
        if (read.result != platform::AxResult::success || !read.value) {
            continue;
        }
        const auto* value = std::get_if<std::string>(&*read.value);
        if (value == nullptr || value->empty()) {
            continue;
        }
        if (!first) {
            line += " | ";
        }
        first = false;
        line += key;
        line += '=';
        line += *value;
    }
    log(platform.streams, line);

    if (depth >= maxDepth) {
        return;
    }
    const auto children =
        platform.accessibility.copyAttributeValue(element, platform::ax::children);
    if (children.result != platform::AxResult::success || !children.value) {
        return;
    }
    const auto* list = std::get_if<std::vector<platform::ElementRef>>(&*children.value);
    if (list == nullptr) {
        return;
    }
    for (const platform::ElementRef& child : *list) {
        if (child) {
            dump(platform, *child, depth + 1, maxDepth);
        }
    }
}

} // namespace probe::WindowDump
