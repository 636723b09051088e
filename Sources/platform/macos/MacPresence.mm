// Idleness and the screen lock on macOS. Idleness: how long ago the last input event came
// (CGEventSourceSecondsSinceLastEventType) and one timer for the threshold (IdleClock); while
// idle, IdleClock looks at that age once a second, and a listen-only event tap tells the return
// sooner. Lock: the distributed notifications the screen lock posts, and the session
// dictionary for the state at the start.
#if !__has_feature(objc_arc)
#error "The macOS desktop is built with ARC (-fobjc-arc)"
#endif

#import <AppKit/AppKit.h>
#import <ApplicationServices/ApplicationServices.h>
#import <Foundation/Foundation.h>

#include "CFHolder.hpp"
#include "MacDesktop.hpp"
#include "MacText.hpp"

namespace platform::macos {
namespace {

double lastInputAge() {
    return CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateCombinedSessionState,
                                                  kCGAnyInputEventType);
}

CGEventMask pointerEvents() {
    return CGEventMaskBit(kCGEventMouseMoved) | CGEventMaskBit(kCGEventLeftMouseDown) |
           CGEventMaskBit(kCGEventRightMouseDown) | CGEventMaskBit(kCGEventOtherMouseDown) |
           CGEventMaskBit(kCGEventLeftMouseDragged) | CGEventMaskBit(kCGEventRightMouseDragged) |
           CGEventMaskBit(kCGEventOtherMouseDragged) | CGEventMaskBit(kCGEventScrollWheel);
}

CGEventRef onEvent(CGEventTapProxy, CGEventType type, CGEventRef event, void* userInfo) {
    auto* presence = static_cast<MacPresence*>(userInfo);
    if (type == kCGEventTapDisabledByTimeout || type == kCGEventTapDisabledByUserInput) {
        presence->tapDisabled();
    } else {
        presence->inputCame();
    }
    return event; // a listen-only tap passes every event on unchanged
}

// The session dictionary's "CGSSessionScreenIsLocked" is present and true while the screen is
// locked (not a documented key; absent means unlocked).
bool screenLockedNow() {
    const auto session = CFHolder<CFDictionaryRef>::adopt(CGSessionCopyCurrentDictionary());
    if (!session) {
        return false;
    }
    const auto key = cfString("CGSSessionScreenIsLocked");
    const void* value = key ? CFDictionaryGetValue(session.get(), key.get()) : nullptr;
    return value != nullptr && CFGetTypeID(value) == CFBooleanGetTypeID() &&
           CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
}

} // namespace

MacPresence::MacPresence(MainLoop& loop) : loop_(loop) {}

MacPresence::~MacPresence() { listenForInput(false); }

bool MacPresence::watchIdle(double thresholdSeconds, IdleHandler handler) {
    idleClock_ =
        std::make_unique<IdleClock>(loop_, thresholdSeconds, &lastInputAge, std::move(handler),
                                    [this](bool listen) { listenForInput(listen); });
    idleClock_->start();
    return true;
}

void MacPresence::inputCame() {
    if (idleClock_) {
        idleClock_->inputCame();
    }
}

void MacPresence::tapDisabled() {
    if (tap_) {
        CGEventTapEnable(tap_.get(), true);
    }
}

void MacPresence::listenForInput(bool listen) {
    if (!listen) {
        if (tapSource_) {
            CFRunLoopRemoveSource(CFRunLoopGetMain(), tapSource_.get(), kCFRunLoopDefaultMode);
        }
        if (tap_) {
            CFMachPortInvalidate(tap_.get());
        }
        tapSource_.reset();
        tap_.reset();
        return;
    }
    if (tap_) {
        return;
    }
    // Without the permission to listen to keys (Input Monitoring, which the probe never prompts
    // for) the tap sees the pointer only, and while Secure Event Input is on no tap sees keys:
    // a return by keyboard alone is then found by IdleClock's check of the last input's age.
    const bool keys = CGPreflightListenEventAccess();
    const CGEventMask events =
        pointerEvents() |
        (keys ? CGEventMaskBit(kCGEventKeyDown) | CGEventMaskBit(kCGEventFlagsChanged) : 0);
    tap_ = CFHolder<CFMachPortRef>::adopt(
        CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionListenOnly,
                         events, &onEvent, this));
    if (tap_) {
        tapSource_ = CFHolder<CFRunLoopSourceRef>::adopt(
            CFMachPortCreateRunLoopSource(nullptr, tap_.get(), 0));
        if (tapSource_) {
            CFRunLoopAddSource(CFRunLoopGetMain(), tapSource_.get(), kCFRunLoopDefaultMode);
        }
    }
}

// "com.apple.screenIsLocked" also comes when the screen saver starts with a grace period before
// the password is asked, when nothing is locked yet: on it, and when the screen saver stops or
// the session becomes active again, the session's own state is read and written. Only the
// unlock notification is taken as it says.
bool MacPresence::watchLock(LockHandler handler) {
    @autoreleasepool {
        lockHandler_ = std::move(handler);
        void (^readAgain)(NSNotification*) = ^(NSNotification*) {
          lockHandler_(screenLockedNow());
        };
        // The tokens are not kept: the registrations last for the life of the process.
        NSDistributedNotificationCenter* center = [NSDistributedNotificationCenter defaultCenter];
        [center addObserverForName:@"com.apple.screenIsLocked"
                            object:nil
                             queue:[NSOperationQueue mainQueue]
                        usingBlock:readAgain];
        [center addObserverForName:@"com.apple.screensaver.didstop"
                            object:nil
                             queue:[NSOperationQueue mainQueue]
                        usingBlock:readAgain];
        [center addObserverForName:@"com.apple.screenIsUnlocked"
                            object:nil
                             queue:[NSOperationQueue mainQueue]
                        usingBlock:^(NSNotification*) {
                          lockHandler_(false);
                        }];
        [[NSWorkspace sharedWorkspace].notificationCenter
            addObserverForName:NSWorkspaceSessionDidBecomeActiveNotification
                        object:nil
                         queue:[NSOperationQueue mainQueue]
                    usingBlock:readAgain];
        lockHandler_(screenLockedNow());
        return true;
    }
}

} // namespace platform::macos
