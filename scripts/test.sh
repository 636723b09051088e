#!/usr/bin/env bash
# Installs what is needed, builds the default configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# CI sets ORVEL_WERROR=1: warnings fail its builds, never a user's.
cmake --preset default ${ORVEL_WERROR:+-DORVEL_WERROR=ON}
cmake --build --preset default
ctest --preset default
