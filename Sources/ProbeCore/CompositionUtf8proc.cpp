#include "Composition.hpp"

#include <cstdlib>
#include <memory>
#include <utf8proc.h>

namespace probe {
namespace {

struct FreeDeleter {
    void operator()(utf8proc_uint8_t* p) const { std::free(p); }
};

} // namespace

std::string composed(std::string_view validUtf8) {
    utf8proc_uint8_t* result = nullptr;
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(validUtf8.data()),
                     static_cast<utf8proc_ssize_t>(validUtf8.size()), &result, options);
    std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owned(result);
    if (length < 0) {
        return std::string(validUtf8); // only on allocation failure: compare as written
    }
    return std::string(reinterpret_cast<const char*>(result), static_cast<std::size_t>(length));
}

} // namespace probe
