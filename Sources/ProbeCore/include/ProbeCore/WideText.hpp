// UTF-8 and Windows' UTF-16, both ways (Windows only). Lengths are explicit, so NUL characters
// stay; an unpaired surrogate becomes U+FFFD (narrow is utf8FromUtf16 of Text.hpp).
#pragma once

#include <string>
#include <string_view>

namespace probe {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

} // namespace probe
