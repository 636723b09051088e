// The few functions of ole32, oleaut32 and shell32 that UI Automation's use needs, loaded when
// it is first used. Imported at link time, the three libraries would be loaded and initialised
// at every start, which a one-shot run pays for (tens of milliseconds under Wine) although it
// rarely needs them.
#pragma once

#include <objbase.h>
#include <oleauto.h>
#include <propidl.h>
#include <shellapi.h>
#include <windows.h>

namespace platform::windows {

struct ComLibraries {
    decltype(&CoInitializeEx) coInitializeEx;
    decltype(&CoCreateInstance) coCreateInstance;
    decltype(&PropVariantClear) propVariantClear;
    decltype(&SysAllocString) sysAllocString;
    decltype(&SysFreeString) sysFreeString;
    decltype(&SysStringLen) sysStringLen;
    decltype(&VariantClear) variantClear;
    decltype(&SHGetPropertyStoreForWindow) shGetPropertyStoreForWindow;
};

// Loaded on the first call, kept for the life of the process; null when a library or one of
// the functions is missing.
const ComLibraries* comLibraries();

} // namespace platform::windows
