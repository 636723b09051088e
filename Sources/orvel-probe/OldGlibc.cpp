// The C++ runtime is linked in (see CMakeLists.txt). Its std::random_device, which it links in
// with its string instantiations although the probe never uses it, calls arc4random, which
// glibc has only from 2.36 (Debian 12); without this definition the binary would not start on
// glibc 2.35 (Ubuntu 22.04), the oldest it otherwise runs on. Same contract: random bits from
// the kernel.
#include <cstdint>
#include <sys/random.h>

extern "C" std::uint32_t arc4random() noexcept {
    std::uint32_t value = 0;
    while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    }
    return value;
}
