#if !__has_feature(objc_arc)
#error "The macOS desktop is built with ARC (-fobjc-arc)"
#endif

#include "MacText.hpp"

#include "ProbeCore/Text.hpp"

namespace platform::macos {

std::string utf8(CFStringRef text) {
    if (text == nullptr) {
        return {};
    }
    // The UTF-16 units as stored: UTF8String would return NULL for a lone surrogate.
    const CFIndex length = CFStringGetLength(text);
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    CFStringGetCharacters(text, CFRangeMake(0, length), reinterpret_cast<UniChar*>(units.data()));
    return probe::utf8FromUtf16(units);
}

CFHolder<CFStringRef> cfString(std::string_view text) {
    const std::string valid = probe::repairedUtf8(text);
    return adopt(
        CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(valid.data()),
                                static_cast<CFIndex>(valid.size()), kCFStringEncodingUTF8, false));
}

} // namespace platform::macos
