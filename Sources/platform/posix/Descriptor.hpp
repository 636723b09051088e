// A file descriptor with one owner: closed once, when the owner goes.
#pragma once

#include <string>
#include <utility>

namespace platform {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

    // What a non-blocking read found: whether any bytes came, whether the other end is gone
    // (end of file, an error other than "nothing more now", or more than the limit).
    struct Drained {
        bool any = false;
        bool closed = false;
        bool overLimit = false;
    };
    // Reads until the descriptor has nothing more now, appending to into. At most limit bytes
    // are kept in into; a peer that sends more is taken as closed.
    Drained drainInto(std::string& into, std::size_t limit);

private:
    int fd_ = -1;
};

} // namespace platform
