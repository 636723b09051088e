#include "ProbeCore/Text.hpp"

#include <utf8proc.h>

namespace probe {

bool isWhiteSpaceOrNewline(char32_t codePoint) {
    if ((codePoint >= 0x09 && codePoint <= 0x0D) || codePoint == 0x85) {
        return true;
    }
    if (codePoint > 0x10FFFF) {
        return false;
    }
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(codePoint))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return true;
    default:
        return false;
    }
}

std::string_view trimmedWhiteSpaceAndNewlines(std::string_view text) {
    // Walk forward once, remembering where content starts and ends.
    std::size_t first = text.size();
    std::size_t end = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        utf8proc_int32_t codePoint = 0;
        const utf8proc_ssize_t length =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + offset),
                             static_cast<utf8proc_ssize_t>(text.size() - offset), &codePoint);
        const std::size_t step = length > 0 ? static_cast<std::size_t>(length) : 1;
        const bool content =
            length <= 0 || !isWhiteSpaceOrNewline(static_cast<char32_t>(codePoint));
        if (content) {
            if (first == text.size()) {
                first = offset;
            }
            end = offset + step;
        }
        offset += step;
    }
    if (first == text.size()) {
        return text.substr(0, 0);
    }
    return text.substr(first, end - first);
}

} // namespace probe
