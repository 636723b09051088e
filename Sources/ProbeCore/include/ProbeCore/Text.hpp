// Unicode helpers for texts that come from other processes and may be anything.
#pragma once

#include <string>
#include <string_view>

namespace probe {

// The text with every invalid UTF-8 sequence replaced by U+FFFD (one per maximal invalid
// subpart, as Unicode recommends). Valid input comes back byte for byte.
[[nodiscard]] std::string repairedUtf8(std::string_view text);

[[nodiscard]] bool isValidUtf8(std::string_view text);

// UTF-16 as the desktop hands it out (window titles may hold unpaired surrogates) to UTF-8,
// with U+FFFD for each unpaired surrogate.
// Appends the code point's UTF-8 encoding.
void appendUtf8(std::string& out, char32_t codePoint);

[[nodiscard]] std::string utf8FromUtf16(std::u16string_view text);

// Bytes of a text whose encoding is not declared reliably (X11 window names): valid UTF-8
// stays as it is; anything else is read as Latin-1.
[[nodiscard]] std::string utf8FromUtf8OrLatin1(std::string_view bytes);

// The text with A to Z in lower case and every other byte as it is: for names that compare
// without regard to case only in ASCII (Windows file names of known programs).
[[nodiscard]] std::string asciiLowercase(std::string_view text);

// Canonical equivalence: a precomposed letter equals its base letter plus combining mark.
// Invalid UTF-8 is compared as its repaired form, which is what a line would carry.
[[nodiscard]] bool canonicallyEquivalent(std::string_view lhs, std::string_view rhs);

// U+0009..U+000D, U+0085 and the general categories Zs, Zl, Zp.
[[nodiscard]] bool isWhiteSpaceOrNewline(char32_t codePoint);

// The text without white space and line breaks at either end. Bytes that are not valid
// UTF-8 count as content and are kept.
[[nodiscard]] std::string_view trimmedWhiteSpaceAndNewlines(std::string_view text);

} // namespace probe
