// X11's COMPOUND_TEXT (ISO 2022 with the character sets that the X Consortium's Compound Text
// Encoding lists) to UTF-8, for window names that older toolkits write in it.
#pragma once

#include <string>
#include <string_view>

namespace platform::x11 {

// Escape and direction sequences are interpreted, never copied; what cannot be converted
// becomes U+FFFD. The result is valid UTF-8.
[[nodiscard]] std::string utf8FromCompoundText(std::string_view bytes);

} // namespace platform::x11
