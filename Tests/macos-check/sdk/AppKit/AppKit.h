// The AppKit workspace classes the probe uses, declared from Apple's public documentation
// for the compile check.
#pragma once

#include <Foundation/Foundation.h>
#include <sys/types.h>

@interface NSRunningApplication : NSObject
@property(readonly) pid_t processIdentifier;
@property(readonly, copy) NSString* bundleIdentifier;
@property(readonly, copy) NSString* localizedName;
@end

@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
@property(readonly, strong) NSNotificationCenter* notificationCenter;
@property(readonly, strong) NSRunningApplication* frontmostApplication;
@end

extern NSString* const NSWorkspaceDidActivateApplicationNotification;
extern NSString* const NSWorkspaceSessionDidBecomeActiveNotification;
extern NSString* const NSWorkspaceApplicationKey;
