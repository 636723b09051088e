#include "Composition.hpp"
#include "ProbeCore/Text.hpp"

namespace probe {
namespace {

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
