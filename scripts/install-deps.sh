#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Safe to run again: it installs
# only what is missing. Run as root (or through sudo).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-dev clang-format clang-tidy
    libgtest-dev libgmock-dev libbenchmark-dev
    nlohmann-json3-dev libutf8proc-dev
    python3 python3-jsonschema
    libxcb1-dev libxcb-res0-dev libxcb-sync-dev libdbus-1-dev libwayland-dev libwayland-bin
    xvfb openbox xdotool x11-utils xterm dbus at-spi2-core zenity
    sway foot xwayland procps
    kwin-wayland libsystemd-dev python3-gi gir1.2-gtk-3.0 gnome-shell
    python3-pytest mypy dpkg-dev debootstrap
    firefox-esr chromium
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
)
# Node.js for the Node client's tests: Debian's, unless the machine has one already.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    packages+=(nodejs npm)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ "${#missing[@]}" -gt 0 ]; then
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Node client's development tools (TypeScript, Node's types), as its lock file pins them.
cd "$(dirname "$0")/../clients/node"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
    npm ci --silent --no-audit --no-fund
fi
