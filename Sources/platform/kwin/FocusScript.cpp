#include "FocusScript.hpp"

#include <algorithm>

namespace platform::kwin {

std::optional<std::string> focusScript(std::string_view uniqueName) {
    const bool unique = uniqueName.size() > 1 && uniqueName.size() < 256 &&
                        uniqueName.front() == ':' &&
                        std::all_of(uniqueName.begin() + 1, uniqueName.end(),
                                    [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    if (!unique) {
        return std::nullopt;
    }
    std::string script(focusScriptTemplate());
    constexpr std::string_view placeholder = "__PROBE_SERVICE__";
    const auto at = script.find(placeholder);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    script.replace(at, placeholder.size(), uniqueName);
    return script;
}

} // namespace platform::kwin
