#!/usr/bin/env bash
# Compiles every Objective-C++ source of the macOS backend with clang, ARC and warnings as
# errors, against declarations written for the purpose (Tests/macos-check/sdk), and checks
# that the C symbols they call are not C++-mangled. On a Mac the same sources build against
# the real SDK.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

for source in Sources/platform/macos/*.mm; do
    object="$out/$(basename "$source" .mm).o"
    clang++ -std=c++20 -x objective-c++ -fobjc-arc -fobjc-runtime=macosx-12.0 -fblocks \
        -Wall -Wextra -Wpedantic -Werror -Wno-gnu-zero-variadic-macro-arguments \
        -isystem Tests/macos-check/sdk -I Sources/platform -I Sources/platform/macos \
        -I Sources/ProbeCore/include -c "$source" -o "$object"
    echo "compiled $source"
done

# The core's CoreFoundation sources are plain C++.
for source in Sources/ProbeCore/*CoreFoundation.cpp; do
    object="$out/$(basename "$source" .cpp).o"
    clang++ -std=c++20 -Wall -Wextra -Wpedantic -Werror -isystem Tests/macos-check/sdk \
        -I Sources/ProbeCore -I Sources/ProbeCore/include -c "$source" -o "$object"
    echo "compiled $source"
done

# Every AX/CF function must be referenced by its plain C name.
undefined="$(nm -u "$out"/*.o | awk '{print $2}' | sort -u)"
for symbol in AXIsProcessTrusted AXIsProcessTrustedWithOptions AXUIElementCreateApplication \
    AXUIElementSetMessagingTimeout AXUIElementCopyAttributeValue AXUIElementGetTypeID \
    AXObserverCreate AXObserverAddNotification AXObserverRemoveNotification \
    AXObserverGetRunLoopSource CFRunLoopGetMain CFRunLoopAddSource CFRunLoopRemoveSource \
    CFGetTypeID CFRelease CFRetain CFDictionaryCreate kAXTrustedCheckOptionPrompt \
    CFStringCreateMutableCopy CFStringNormalize CFStringGetBytes \
    CGEventSourceSecondsSinceLastEventType CGEventTapCreate CGEventTapEnable \
    CGPreflightListenEventAccess CGSessionCopyCurrentDictionary CFMachPortCreateRunLoopSource \
    CFMachPortInvalidate CFDictionaryGetValue; do
    if ! grep -qx "$symbol" <<<"$undefined"; then
        echo "missing or mangled C symbol: $symbol" >&2
        exit 1
    fi
done
if grep -E '^_Z.*(AX|CG|CFRunLoop|CFRelease|CFMachPort)' <<<"$undefined"; then
    echo "C++-mangled platform symbols above" >&2
    exit 1
fi
echo "macOS sources compile; C symbols unmangled"
