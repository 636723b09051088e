// Ownership of CoreFoundation objects: adopt() what a Create or Copy call returned, retain()
// what a Get call returned; the holder releases it when it is replaced or destroyed.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <utility>

namespace platform::macos {

template <typename Ref> class CFHolder {
public:
    CFHolder() = default;
    ~CFHolder() { reset(); }

    CFHolder(CFHolder&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
    CFHolder& operator=(CFHolder&& other) noexcept {
        if (this != &other) {
            reset();
            ref_ = std::exchange(other.ref_, nullptr);
        }
        return *this;
    }
    CFHolder(const CFHolder&) = delete;
    CFHolder& operator=(const CFHolder&) = delete;

    [[nodiscard]] static CFHolder adopt(Ref ref) { return CFHolder(ref); }
    [[nodiscard]] static CFHolder retain(Ref ref) {
        if (ref != nullptr) {
            CFRetain(ref);
        }
        return CFHolder(ref);
    }

    [[nodiscard]] Ref get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

    void reset() {
        if (ref_ != nullptr) {
            CFRelease(ref_);
            ref_ = nullptr;
        }
    }

private:
    explicit CFHolder(Ref ref) : ref_(ref) {}

    Ref ref_ = nullptr;
};

template <typename Ref> CFHolder<Ref> adopt(Ref ref) {
    return CFHolder<Ref>::adopt(ref);
}
template <typename Ref> CFHolder<Ref> retain(Ref ref) {
    return CFHolder<Ref>::retain(ref);
}

} // namespace platform::macos
