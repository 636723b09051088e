// The Accessibility API (ApplicationServices) behind the platform boundary.
#if !__has_feature(objc_arc)
#error "The macOS desktop is built with ARC (-fobjc-arc)"
#endif

#import <ApplicationServices/ApplicationServices.h>
#import <Foundation/Foundation.h>

#include "MacDesktop.hpp"
#include "MacText.hpp"

#include <map>

namespace platform::macos {
namespace {

struct MacElement final : Element {
    explicit MacElement(CFHolder<AXUIElementRef> ref) : ref(std::move(ref)) {}
    CFHolder<AXUIElementRef> ref;
};

AXUIElementRef refOf(const Element& element) {
    return static_cast<const MacElement&>(element).ref.get();
}

// The observer is the refcon of every registration: it lives on the heap as long as the
// AXObserver it owns, so a callback always finds it.
struct MacObserver final : Observer {
    MacObserver(CFHolder<AXObserverRef> ref, ObserverCallback callback)
        : ref(std::move(ref)), callback(std::move(callback)) {}

    CFHolder<AXObserverRef> ref;
    ObserverCallback callback;
};

MacObserver& macObserver(Observer& observer) { return static_cast<MacObserver&>(observer); }

AxResult translate(AXError error) {
    switch (error) {
    case kAXErrorSuccess:
        return AxResult::success;
    case kAXErrorCannotComplete:
        return AxResult::timedOut;
    case kAXErrorNoValue:
        return AxResult::noValue;
    case kAXErrorAttributeUnsupported:
    case kAXErrorNotificationUnsupported:
    case kAXErrorParameterizedAttributeUnsupported:
        return AxResult::unsupported;
    case kAXErrorInvalidUIElement:
        return AxResult::invalidElement;
    case kAXErrorAPIDisabled:
        return AxResult::notTrusted;
    default:
        return AxResult::failure;
    }
}

// Takes ownership of a copied value and turns it into a platform value.
AttributeValue translate(CFHolder<CFTypeRef> value) {
    const CFTypeID type = CFGetTypeID(value.get());
    if (type == AXUIElementGetTypeID()) {
        return ElementRef(
            std::make_shared<MacElement>(retain(static_cast<AXUIElementRef>(value.get()))));
    }
    if (type == CFStringGetTypeID()) {
        return utf8(static_cast<CFStringRef>(value.get()));
    }
    if (type == CFBooleanGetTypeID()) {
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value.get())) != 0;
    }
    if (type == CFNumberGetTypeID()) {
        double number = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberDoubleType, &number);
        return number;
    }
    if (type == CFArrayGetTypeID()) {
        const auto array = static_cast<CFArrayRef>(value.get());
        std::vector<ElementRef> elements;
        const CFIndex count = CFArrayGetCount(array);
        elements.reserve(static_cast<std::size_t>(count));
        for (CFIndex i = 0; i < count; ++i) {
            const CFTypeRef item = CFArrayGetValueAtIndex(array, i);
            if (item == nullptr || CFGetTypeID(item) != AXUIElementGetTypeID()) {
                return OtherValue{}; // only a list of elements is read as one
            }
            elements.push_back(
                std::make_shared<MacElement>(retain(static_cast<AXUIElementRef>(item))));
        }
        return elements;
    }
    return OtherValue{};
}

// Runs on the main run loop for every notification of an observer whose source is added.
void trampoline(AXObserverRef, AXUIElementRef element, CFStringRef notification, void* refcon) {
    @autoreleasepool {
        auto* owner = static_cast<MacObserver*>(refcon);
        if (owner == nullptr) {
            return;
        }
        const MacElement poster(retain(element));
        const std::string name = utf8(notification);
        const ObserverCallback callback = owner->callback; // the observer may go during the call
        callback(*owner, poster, name);
    }
}

} // namespace

bool MacAccessibility::isProcessTrustedWithOptions(bool prompt) {
    const void* keys[] = {kAXTrustedCheckOptionPrompt};
    const void* values[] = {prompt ? kCFBooleanTrue : kCFBooleanFalse}; // false is passed too
    const auto options =
        adopt(CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1,
                                 &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    return AXIsProcessTrustedWithOptions(options.get()) != 0;
}

bool MacAccessibility::isProcessTrusted() { return AXIsProcessTrusted() != 0; }

ElementRef MacAccessibility::createApplication(ProcessId pid) {
    auto ref = adopt(AXUIElementCreateApplication(pid));
    if (!ref) {
        return nullptr;
    }
    return std::make_shared<MacElement>(std::move(ref));
}

ElementRef MacAccessibility::createSystemWide() {
    auto ref = adopt(AXUIElementCreateSystemWide());
    if (!ref) {
        return nullptr;
    }
    return std::make_shared<MacElement>(std::move(ref));
}

// Two references to one accessibility object compare equal with CFEqual.
bool MacAccessibility::isSameElement(const Element& a, const Element& b) {
    return CFEqual(refOf(a), refOf(b)) != 0;
}

AxResult MacAccessibility::setMessagingTimeout(const Element& element, float seconds) {
    return translate(AXUIElementSetMessagingTimeout(refOf(element), seconds));
}

AttributeRead MacAccessibility::copyAttributeValue(const Element& element,
                                                   std::string_view attribute) {
    @autoreleasepool {
        const auto name = cfString(attribute);
        if (!name) {
            return {AxResult::failure, std::nullopt};
        }
        CFTypeRef raw = nullptr;
        const AXError error = AXUIElementCopyAttributeValue(refOf(element), name.get(), &raw);
        auto value = adopt(raw); // released on every path below
        if (error != kAXErrorSuccess) {
            return {translate(error), std::nullopt};
        }
        if (!value) {
            return {AxResult::success, std::nullopt};
        }
        return {AxResult::success, translate(std::move(value))};
    }
}

ObserverCreation MacAccessibility::createObserver(ProcessId pid, ObserverCallback callback) {
    AXObserverRef raw = nullptr;
    const AXError error = AXObserverCreate(pid, &trampoline, &raw);
    auto ref = adopt(raw);
    if (error != kAXErrorSuccess || !ref) {
        return {translate(error), nullptr};
    }
    return {AxResult::success, std::make_unique<MacObserver>(std::move(ref), std::move(callback))};
}

AxResult MacAccessibility::addNotification(Observer& observer, const Element& element,
                                           std::string_view notification) {
    MacObserver& mac = macObserver(observer);
    const auto name = cfString(notification);
    return translate(AXObserverAddNotification(mac.ref.get(), refOf(element), name.get(), &mac));
}

AxResult MacAccessibility::removeNotification(Observer& observer, const Element& element,
                                              std::string_view notification) {
    const auto name = cfString(notification);
    return translate(
        AXObserverRemoveNotification(macObserver(observer).ref.get(), refOf(element), name.get()));
}

void MacAccessibility::addRunLoopSource(Observer& observer) {
    CFRunLoopAddSource(CFRunLoopGetMain(),
                       AXObserverGetRunLoopSource(macObserver(observer).ref.get()),
                       kCFRunLoopDefaultMode);
}

void MacAccessibility::removeRunLoopSource(Observer& observer) {
    CFRunLoopRemoveSource(CFRunLoopGetMain(),
                          AXObserverGetRunLoopSource(macObserver(observer).ref.get()),
                          kCFRunLoopDefaultMode);
}

} // namespace platform::macos
