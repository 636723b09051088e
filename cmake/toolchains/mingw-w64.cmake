# Cross-building for Windows (x86_64) with Debian's mingw-w64, posix thread model (the win32
# model has no std::mutex or std::thread). Libraries and headers come from the mingw root; the
# header-only JSON library is taken from the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# No DLLs of the toolchain beside the executable: the C++ runtime is linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# windres reads Windows-1252 unless told: resource texts are UTF-8.
set(CMAKE_RC_FLAGS_INIT "-c 65001")
