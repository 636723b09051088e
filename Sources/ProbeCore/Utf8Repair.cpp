// UTF-8 validation and repair. Texts from window titles and browsers are outside input; in
// C++ they can hold any bytes, and the event line must still be valid UTF-8.
#include "ProbeCore/Text.hpp"

#include <cstddef>
#include <cstdint>

namespace probe {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed sequence at the start of text, or 0 with invalidLength set to
// the length of the maximal subpart that must be replaced by one U+FFFD.
std::size_t wellFormedLength(std::string_view text, std::size_t& invalidLength) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    invalidLength = 1;
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F; // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F; // nothing above U+10FFFF
        }
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) {
            return 0;
        }
        const std::uint8_t next = byte(i);
        const std::uint8_t min = i == 1 ? low : 0x80;
        const std::uint8_t max = i == 1 ? high : 0xBF;
        if (next < min || next > max) {
            return 0;
        }
        invalidLength = i + 1;
    }
    return length;
}

} // namespace

bool isValidUtf8(std::string_view text) {
    std::size_t invalid = 0;
    while (!text.empty()) {
        const std::size_t length = wellFormedLength(text, invalid);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

std::string repairedUtf8(std::string_view text) {
    if (isValidUtf8(text)) {
        return std::string(text);
    }
    std::string repaired;
    repaired.reserve(text.size() + 8);
    std::size_t invalid = 0;
    while (!text.empty()) {
        const std::size_t length = wellFormedLength(text, invalid);
        if (length == 0) {
            repaired += replacementCharacter;
            text.remove_prefix(invalid);
        } else {
            repaired += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return repaired;
}

} // namespace probe
