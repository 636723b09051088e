#!/usr/bin/env bash
# Cross-builds the core (event record, line format, catalogues, normalization through Windows'
# NormalizeString) for Windows with mingw-w64, warnings as errors, and runs its tests under
# Wine 10 (scripts/wine.sh). The Windows desktop itself is not built yet; this keeps the core
# portable and tested on Windows' own libraries meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset windows-core >/dev/null
cmake --build --preset windows-core
bash scripts/wine.sh run build/windows-core/Tests/windows/core-tests-windows.exe --gtest_brief=1
echo "windows core: cross-built, tests passed under Wine"
