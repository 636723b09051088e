#!/usr/bin/env bash
# clang-tidy over the sources with the checks in .clang-tidy, on the default build's compile
# commands (run `cmake --preset default` first). Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
# The CoreFoundation source only compiles on Apple platforms; the Win32 ones, the wide text and
# the Windows desktop only for Windows (built with warnings as errors by check-windows.sh), all
# but the tab rules, which every build has.
{
    git ls-files 'Sources/*.cpp' | grep -v -e 'CoreFoundation' -e 'Win32' -e 'WideText' |
        grep -v '^Sources/platform/windows/'
    echo Sources/platform/windows/AddressBarTabs.cpp
} | xargs -n 4 -P "$(nproc)" clang-tidy -p build/default --quiet
echo "clang-tidy: clean"
