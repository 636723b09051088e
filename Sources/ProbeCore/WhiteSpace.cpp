#include "ProbeCore/Text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace probe {
namespace {

// U+0009..U+000D, U+0085 and the general categories Zs, Zl and Zp: the Unicode White_Space
// property, unchanged since Unicode 6.3 moved U+180E out of Zs. A table keeps the set the
// same on every platform, whatever Unicode library it has.
constexpr std::array<std::pair<char32_t, char32_t>, 10> whiteSpaceRanges = {{
    {0x0009, 0x000D},
    {0x0020, 0x0020},
    {0x0085, 0x0085},
    {0x00A0, 0x00A0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
}};

// The code point of the well-formed sequence at the start of text, and its length; a length
// of 0 when the first byte does not start one.
std::pair<char32_t, std::size_t> firstCodePoint(std::string_view text) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (text.size() < length || !isValidUtf8(text.substr(0, length))) {
        return {0, 0};
    }
    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        codePoint = (codePoint << 6) | (static_cast<std::uint8_t>(text[i]) & 0x3F);
    }
    return {codePoint, length};
}

} // namespace

bool isWhiteSpaceOrNewline(char32_t codePoint) {
    return std::ranges::any_of(whiteSpaceRanges, [&](const auto& range) {
        return codePoint >= range.first && codePoint <= range.second;
    });
}

std::string_view trimmedWhiteSpaceAndNewlines(std::string_view text) {
    // Walk forward once, remembering where content starts and ends.
    std::size_t first = text.size();
    std::size_t end = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto [codePoint, length] = firstCodePoint(text.substr(offset));
        const std::size_t step = length > 0 ? length : 1;
        const bool content = length == 0 || !isWhiteSpaceOrNewline(codePoint);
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
