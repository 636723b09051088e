// NSWorkspace: the frontmost application and application activations.
#if !__has_feature(objc_arc)
#error "The macOS desktop is built with ARC (-fobjc-arc)"
#endif

#import <AppKit/AppKit.h>

#include "MacDesktop.hpp"
#include "MacText.hpp"

namespace platform::macos {
namespace {

std::optional<std::string> text(NSString* value) {
    if (value == nil) {
        return std::nullopt;
    }
    return utf8((__bridge CFStringRef)value);
}

RunningApplication running(NSRunningApplication* app) {
    return {app.processIdentifier, text(app.bundleIdentifier), text(app.localizedName)};
}

} // namespace

std::optional<RunningApplication> MacWorkspace::frontmostApplication() {
    @autoreleasepool {
        NSRunningApplication* app = [NSWorkspace sharedWorkspace].frontmostApplication;
        if (app == nil) {
            return std::nullopt;
        }
        return running(app);
    }
}

void MacWorkspace::addActivationObserver(ActivationHandler handler) {
    @autoreleasepool {
        // The token is not kept: the registration lasts for the life of the process.
        NSNotificationCenter* center = [NSWorkspace sharedWorkspace].notificationCenter;
        [center addObserverForName:NSWorkspaceDidActivateApplicationNotification
                            object:nil
                             queue:[NSOperationQueue mainQueue]
                        usingBlock:^(NSNotification* notification) {
                          @autoreleasepool {
                              id app = notification.userInfo[NSWorkspaceApplicationKey];
                              if ([app isKindOfClass:[NSRunningApplication class]]) {
                                  handler(running((NSRunningApplication*)app));
                              } else {
                                  handler(std::nullopt);
                              }
                          }
                        }];
    }
}

} // namespace platform::macos
