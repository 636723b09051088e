#!/usr/bin/env bash
# Wine 10 for running Windows builds here: a minimal Debian trixie root with Wine in it, made
# with debootstrap from this machine's own mirror and cached (ORVEL_WINE_CACHE, default
# /var/cache/orvel-probe), rebuilt when older than a week. Run as root.
#
#   scripts/wine.sh ensure              makes the cached root if needed
#   scripts/wine.sh run PROGRAM [ARG...]  runs a Windows program (a path on this machine) in
#                                         it, with its folder bound at the same path
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/debian-mirror.sh
source scripts/debian-mirror.sh

root="${ORVEL_WINE_CACHE:-/var/cache/orvel-probe}/trixie-wine"

ensure() {
    if [ -f "$root/.complete" ] && [ -z "$(find "$root/.complete" -mtime +7)" ]; then
        return 0
    fi
    echo "== Wine in a trixie root at $root (debootstrap, once a week)" >&2
    rm -rf "$root" "$root.partial"
    mkdir -p "$(dirname "$root")"
    debootstrap --variant=minbase trixie "$root.partial" "$(debian_mirror)" >/dev/null
    cp /etc/resolv.conf "$root.partial/etc/resolv.conf"
    mount -t proc proc "$root.partial/proc"
    trap 'umount "$root.partial/proc" 2>/dev/null || true' EXIT
    chroot "$root.partial" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends wine wine64 libwine fonts-wine >/dev/null
    chroot "$root.partial" apt-get clean
    chroot "$root.partial" env -i PATH=/usr/bin:/bin HOME=/root WINEPREFIX=/root/pfx \
        WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1
    chroot "$root.partial" env -i PATH=/usr/bin:/bin HOME=/root WINEPREFIX=/root/pfx \
        wineserver -w
    umount "$root.partial/proc"
    trap - EXIT
    touch "$root.partial/.complete"
    mv "$root.partial" "$root"
}

run() {
    ensure
    local program folder
    program="$(realpath "$1")"
    shift
    folder="$(dirname "$program")"
    mkdir -p "$root$folder"
    mount --bind "$folder" "$root$folder"
    mount -t proc proc "$root/proc"
    local status=0
    chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 WINEPREFIX=/root/pfx \
        WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" \
        wine "$program" "$@" || status=$?
    chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root WINEPREFIX=/root/pfx wineserver -k \
        2>/dev/null || true
    umount "$root/proc"
    umount "$root$folder"
    return "$status"
}

case "${1:-}" in
ensure) ensure ;;
run) shift; run "$@" ;;
*) echo "usage: $0 ensure | run PROGRAM [ARG...]" >&2; exit 2 ;;
esac
