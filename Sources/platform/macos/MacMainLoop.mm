// The main run loop: NSTimer block timers, work posted from other threads, the wall clock.
#if !__has_feature(objc_arc)
#error "The macOS desktop is built with ARC (-fobjc-arc)"
#endif

#import <Foundation/Foundation.h>

#include "MacDesktop.hpp"
#include "ProbeCore/Timestamp.hpp"

namespace platform::macos {
namespace {

class MacTimer final : public Timer {
  public:
    explicit MacTimer(NSTimer* timer) : timer_(timer) {}
    ~MacTimer() override { invalidate(); }
    void invalidate() override { [timer_ invalidate]; }

  private:
    NSTimer* timer_; // the run loop keeps it scheduled; this keeps it for invalidation
};

} // namespace

std::unique_ptr<Timer> MacMainLoop::scheduleRepeatingTimer(double intervalSeconds,
                                                           std::function<void()> tick) {
    // The block owns the closure; the closure holds only a weak reference to its owner.
    // Called before the run loop runs, too, where no pool would catch autoreleased objects.
    @autoreleasepool {
        auto shared = std::make_shared<std::function<void()>>(std::move(tick));
        NSTimer* timer = [NSTimer scheduledTimerWithTimeInterval:intervalSeconds
                                                         repeats:YES
                                                           block:^(NSTimer*) {
                                                             @autoreleasepool {
                                                                 const auto keep = shared;
                                                                 (*keep)();
                                                             }
                                                           }];
        return std::make_unique<MacTimer>(timer);
    }
}

void MacMainLoop::postToMainThread(std::function<void()> work) {
    // Called from the stdin watcher's thread, which has no pool of its own.
    @autoreleasepool {
        auto shared = std::make_shared<std::function<void()>>(std::move(work));
        [[NSOperationQueue mainQueue] addOperationWithBlock:^{
          @autoreleasepool {
              (*shared)();
          }
        }];
    }
}

void MacMainLoop::run() { [[NSRunLoop mainRunLoop] run]; }

double MacMainLoop::now() { return probe::wallClockSeconds(); }

} // namespace platform::macos
