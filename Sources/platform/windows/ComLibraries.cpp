#include "ComLibraries.hpp"

#include <optional>

namespace platform::windows {
namespace {

template <typename Function> bool load(HMODULE library, const char* name, Function& function) {
    if (library == nullptr) {
        return false;
    }
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return function != nullptr;
}

std::optional<ComLibraries> loadAll() {
    // From the system folder only: never a DLL of the same name beside the probe.
    const HMODULE ole = LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const HMODULE automation =
        LoadLibraryExW(L"oleaut32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ComLibraries libraries{};
    const bool complete =
        load(ole, "CoInitializeEx", libraries.coInitializeEx) &&
        load(ole, "CoCreateInstance", libraries.coCreateInstance) &&
        load(ole, "PropVariantClear", libraries.propVariantClear) &&
        load(automation, "SysAllocString", libraries.sysAllocString) &&
        load(automation, "SysFreeString", libraries.sysFreeString) &&
        load(automation, "SysStringLen", libraries.sysStringLen) &&
        load(automation, "VariantClear", libraries.variantClear) &&
        load(shell, "SHGetPropertyStoreForWindow", libraries.shGetPropertyStoreForWindow);
    if (!complete) {
        return std::nullopt;
    }
    return libraries;
}

} // namespace

const ComLibraries* comLibraries() {
    static const std::optional<ComLibraries> libraries = loadAll();
    return libraries ? &*libraries : nullptr;
}

} // namespace platform::windows
