#include "Composition.hpp"

#include <CoreFoundation/CoreFoundation.h>
#include <memory>
#include <type_traits>

namespace probe {
namespace {

// Owns the result of a CoreFoundation Create or Copy call.
struct Releaser {
    void operator()(const void* object) const { CFRelease(object); }
};
template <typename Ref> using Owned = std::unique_ptr<std::remove_pointer_t<Ref>, Releaser>;

} // namespace

std::string composed(std::string_view validUtf8) {
    const Owned<CFStringRef> text(CFStringCreateWithBytes(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(validUtf8.data()),
        static_cast<CFIndex>(validUtf8.size()), kCFStringEncodingUTF8, false));
    if (!text) {
        return std::string(validUtf8);
    }
    const Owned<CFMutableStringRef> normalized(
        CFStringCreateMutableCopy(kCFAllocatorDefault, 0, text.get()));
    if (!normalized) {
        return std::string(validUtf8);
    }
    CFStringNormalize(normalized.get(), kCFStringNormalizationFormC);
    const CFRange all = CFRangeMake(0, CFStringGetLength(normalized.get()));
    CFIndex size = 0;
    CFStringGetBytes(normalized.get(), all, kCFStringEncodingUTF8, 0, false, nullptr, 0, &size);
    std::string result(static_cast<std::size_t>(size), '\0');
    CFStringGetBytes(normalized.get(), all, kCFStringEncodingUTF8, 0, false,
                     reinterpret_cast<UInt8*>(result.data()), size, &size);
    result.resize(static_cast<std::size_t>(size));
    return result;
}

} // namespace probe
