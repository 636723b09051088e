#include "Composition.hpp"

#include <string>
#include <windows.h>

namespace probe {
namespace {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, result.data(), length);
    return result;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf16.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, result.data(), length, nullptr, nullptr);
    return result;
}

} // namespace

// Windows' own NormalizeString, through UTF-16; lengths are explicit, so NUL characters stay.
std::string composed(std::string_view validUtf8) {
    const std::wstring source = wide(validUtf8);
    if (source.empty()) {
        return std::string(validUtf8);
    }
    const int sourceLength = static_cast<int>(source.size());
    int guess = NormalizeString(NormalizationC, source.data(), sourceLength, nullptr, 0);
    // The first answer is an estimate; a buffer too small says so and gives a new estimate.
    for (int attempt = 0; attempt < 10 && guess > 0; ++attempt) {
        std::wstring result(static_cast<std::size_t>(guess), L'\0');
        const int length =
            NormalizeString(NormalizationC, source.data(), sourceLength, result.data(), guess);
        if (length > 0) {
            result.resize(static_cast<std::size_t>(length));
            return narrow(result);
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            break;
        }
        guess = -length;
    }
    return std::string(validUtf8); // compare as written when the system cannot normalize
}

} // namespace probe
