#include "Composition.hpp"
#include "ProbeCore/WideText.hpp"

#include <string>
#include <windows.h>

namespace probe {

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
