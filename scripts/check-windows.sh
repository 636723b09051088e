#!/usr/bin/env bash
# Cross-builds the probe for Windows with mingw-w64 (warnings as errors) and tests it under
# Wine 10 (scripts/wine.sh): the core's tests, then the probe end to end, with the shared table
# of focus cases, idle lines and the cases only Windows has. The unit tests include the desktop's own
# parts on windows of their own. Run as root (Wine lives in a chroot).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset windows -DORVEL_UIA_HEADERS="$(bash scripts/wine.sh uia-headers)" >/dev/null
cmake --build --preset windows
build=build/windows
# The executable imports only DLLs of the system libraries the build links: the libraries named
# on its link line, which CMake wrote, and the toolchain's default ones. A DLL of the toolchain's
# own runtime (libstdc++, winpthread) or of a package would be missing on a user's Windows.
probe="$build/Sources/orvel-probe/orvel-probe.exe"
linked="$({ grep -A6 "^build Sources/orvel-probe/orvel-probe.exe:" "$build/build.ninja" |
    grep "LINK_LIBRARIES"; x86_64-w64-mingw32-g++ -dumpspecs; } |
    grep -o -- "-l[a-z0-9_]*" | sed "s/^-l//" | sort -u)"
imports="$(x86_64-w64-mingw32-objdump -p "$probe" | sed -n "s/^[[:space:]]*DLL Name: //p" |
    tr "[:upper:]" "[:lower:]" | sort -u)"
# An && list's first command may fail under set -e without ending the script: each on its own.
if [ -z "$imports" ]; then
    echo "orvel-probe.exe: no imported DLLs read" >&2
    exit 1
fi
grep -qx kernel32 <<<"$linked"
for dll in $imports; do
    if ! grep -qx "${dll%.dll}" <<<"$linked"; then
        echo "orvel-probe.exe imports $dll, which is no system library the build links" >&2
        exit 1
    fi
done
echo "orvel-probe.exe imports: $(tr "\n" " " <<<"$imports")"
# The unit tests open windows of their own: they run in a session, with a display.
state="$(mktemp -u /tmp/orvel-wine-units-XXXXXX)"
trap 'bash scripts/wine.sh stop "$state"' EXIT
bash scripts/wine.sh start "$state" "$build"
errors="$(mktemp)"
for tests in core-tests-windows windows-desktop-tests; do
    status=0
    bash scripts/wine.sh exec "$state" "$build/Tests/windows/$tests.exe" --gtest_brief=1 \
        2>"$errors" || status=$?
    cat "$errors" >&2
    [ "$status" -eq 0 ] || exit "$status"
    # A C runtime call that Microsoft's runtime would end the process for (wine.sh).
    if grep -q "_invalid_parameter" "$errors"; then
        echo "$tests: a C runtime call with arguments Microsoft's runtime rejects" >&2
        exit 1
    fi
done
rm -f "$errors"
bash scripts/wine.sh stop "$state"
trap - EXIT
/usr/bin/python3 Tests/e2e/test_focus_cases.py wine "$build/Sources/orvel-probe/orvel-probe.exe" \
    "$build/Tests/windows/test-window.exe" scripts/wine.sh
/usr/bin/python3 Tests/e2e/test_presence.py wine "$build/Sources/orvel-probe/orvel-probe.exe" \
    "$build/Tests/windows/test-window.exe" scripts/wine.sh
/usr/bin/python3 Tests/e2e/test_wine_probe.py "$build/Sources/orvel-probe/orvel-probe.exe" \
    "$build/Tests/windows" scripts/wine.sh
echo "windows: cross-built, tests passed under Wine"
