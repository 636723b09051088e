#!/usr/bin/env bash
# Cross-builds the core (event record, line format, catalogues, normalization through Windows'
# NormalizeString) for Windows with mingw-w64, warnings as errors. The Windows desktop itself
# is not built yet; this keeps the core portable meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset windows-core >/dev/null
cmake --build --preset windows-core
echo "windows core: cross-built"
