#include "WinStreams.hpp"

#include "common/ProcessEnd.hpp"

#include <algorithm>
#include <windows.h>

namespace platform {

void writeAllToHandle(void* handle, std::string_view bytes) {
    constexpr std::size_t largestWrite = 1U << 30;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const auto size = static_cast<DWORD>(std::min(bytes.size() - offset, largestWrite));
        DWORD written = 0;
        if (WriteFile(handle, bytes.data() + offset, size, &written, nullptr) == 0) {
            endProcess(0); // ERROR_NO_DATA or ERROR_BROKEN_PIPE: nobody left to report to
        }
        if (written == 0) {
            Sleep(1); // a pipe the parent made non-blocking, and full: wait instead of spinning
        }
        offset += written;
    }
}

WinStreams::WinStreams()
    : output_([](std::string_view bytes) {
          writeAllToHandle(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
      }) {}

void WinStreams::writeError(std::string_view text) {
    DWORD written = 0;
    (void)WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                    &written, nullptr);
}

} // namespace platform
