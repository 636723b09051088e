// Text between CoreFoundation and UTF-8, safe for strings that hold unpaired surrogates.
#pragma once

#include "CFHolder.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace platform::macos {

// Lossy: an unpaired surrogate becomes U+FFFD. Never reads through a null pointer.
[[nodiscard]] std::string utf8(CFStringRef text);

// A CFString for UTF-8 text; invalid sequences are replaced first, so it never fails for
// want of valid input.
[[nodiscard]] CFHolder<CFStringRef> cfString(std::string_view text);

} // namespace platform::macos
