// Unicode Normalization Form C, from the platform's own library where it has one (macOS
// ships it in CoreFoundation, so the probe links no library that a user's Mac lacks) and from
// utf8proc elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace probe {

// NFC of valid UTF-8; embedded NUL characters are kept.
[[nodiscard]] std::string composed(std::string_view validUtf8);

} // namespace probe
