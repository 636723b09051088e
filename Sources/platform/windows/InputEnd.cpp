#include "common/InputEnd.hpp"

#include <windows.h>

namespace platform {

void waitForEndOfInput() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[16384];
    while (true) {
        DWORD count = 0;
        // A pipe whose writer closed answers FALSE with ERROR_BROKEN_PIPE on Windows and a
        // successful read of 0 bytes under Wine; a file ends with the latter. Both, and any
        // other failure, are the end.
        if (ReadFile(input, buffer, sizeof buffer, &count, nullptr) == 0 || count == 0) {
            return;
        }
    }
}

} // namespace platform
