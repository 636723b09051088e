#include "ProbeCore/Text.hpp"

#include <cstdlib>
#include <memory>
#include <utf8proc.h>

namespace probe {
namespace {

struct FreeDeleter {
    void operator()(utf8proc_uint8_t* p) const { std::free(p); }
};

// NFC of valid UTF-8; embedded NUL characters are kept because the length is passed.
std::string composed(std::string_view text) {
    utf8proc_uint8_t* result = nullptr;
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &result, options);
    std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owned(result);
    if (length < 0) {
        return std::string(text); // only on allocation failure: compare as written
    }
    return std::string(reinterpret_cast<const char*>(result), static_cast<std::size_t>(length));
}

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

bool canonicallyEquivalent(std::string_view lhs, std::string_view rhs) {
    if (lhs == rhs) {
        return true;
    }
    // Different ASCII texts can never be equivalent, and most titles are ASCII.
    if (isAscii(lhs) && isAscii(rhs)) {
        return false;
    }
    return composed(repairedUtf8(lhs)) == composed(repairedUtf8(rhs));
}

} // namespace probe
