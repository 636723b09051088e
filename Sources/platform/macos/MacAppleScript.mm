// NSAppleScript: compiled once per browser, run on the main thread.
#if !__has_feature(objc_arc)
#error "The macOS desktop is built with ARC (-fobjc-arc)"
#endif

#import <Foundation/Foundation.h>

#include "MacDesktop.hpp"
#include "MacText.hpp"

namespace platform::macos {
namespace {

class MacScript final : public Script {
  public:
    explicit MacScript(NSAppleScript* script) : script_(script) {}

    ScriptOutcome execute() override {
        // Each run autoreleases descriptors and dictionaries; drain them every time so that
        // days of 2-second polling keep memory flat.
        @autoreleasepool {
            NSDictionary* error = nil;
            NSAppleEventDescriptor* result = [script_ executeAndReturnError:&error];
            if (error != nil) {
                ScriptError failure;
                id number = error[NSAppleScriptErrorNumber];
                if ([number isKindOfClass:[NSNumber class]]) {
                    failure.number = [(NSNumber*)number doubleValue];
                }
                return {failure, std::nullopt};
            }
            NSString* text = result.stringValue;
            if (text == nil) {
                return {std::nullopt, std::nullopt};
            }
            return {std::nullopt, utf8((__bridge CFStringRef)text)};
        }
    }

  private:
    NSAppleScript* script_;
};

} // namespace

std::unique_ptr<Script> MacScriptService::create(std::string_view source) {
    @autoreleasepool {
        const auto text = cfString(source);
        if (!text) {
            return nullptr;
        }
        NSAppleScript* script =
            [[NSAppleScript alloc] initWithSource:(__bridge NSString*)text.get()];
        if (script == nil) {
            return nullptr;
        }
        return std::make_unique<MacScript>(script);
    }
}

} // namespace platform::macos
