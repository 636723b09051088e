// Any file: reading a browser's Local State never fails, and every name it gives is one the
// profile button could show (not empty, not repeated, bounded).
#include "ProbeCore/ChromiumLocalState.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> names = probe::ChromiumLocalState::profileNames(file);
    constexpr std::size_t longest = 2 * 512 + 3; // "account (profile)"
    constexpr std::size_t most = 64 * 6;         // six names of each of 64 profiles
    if (names.size() > most) {
        std::abort();
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty() || names[i].size() > longest ||
            std::find(names.begin() + static_cast<std::ptrdiff_t>(i) + 1, names.end(), names[i]) !=
                names.end()) {
            std::abort();
        }
    }
    return 0;
}
