#!/usr/bin/env bash
# Wine 10 for running Windows builds here: a minimal Debian trixie root with Wine in it, made
# with debootstrap from this machine's own mirror and cached (ORVEL_WINE_CACHE, default
# /var/cache/orvel-probe), rebuilt when older than a week. Run as root.
#
#   scripts/wine.sh ensure              makes the cached root if needed
#   scripts/wine.sh uia-headers         prints the root's mingw-w64 header folder (newer than
#                                       the host's: it has UI Automation's client side)
#
# Windows programs run in a session, side by side on one headless display (Xvfb, which Wine's
# windows need) and one Wine server:
#   scripts/wine.sh start STATEFILE FOLDER...   binds the folders at the same paths, starts
#                                               Xvfb and a persistent Wine server
#   scripts/wine.sh exec STATEFILE PROGRAM [ARG...]  runs a program in the session; standard
#                                               streams and exit status are the program's own
#   scripts/wine.sh stop STATEFILE              ends every program of the session, unbinds
#
# Only one session at a time: they share the root's Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/debian-mirror.sh
source scripts/debian-mirror.sh

root="${ORVEL_WINE_CACHE:-/var/cache/orvel-probe}/trixie-wine"

ensure() {
    if [ -f "$root/.complete" ] && [ -z "$(find "$root/.complete" -mtime +7)" ]; then
        ensure_headers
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
    ensure_headers
}

# mingw-w64's headers of this release, for the client side of UI Automation, which the
# host's older mingw-w64 lacks; the build takes those few headers from here (uia_headers).
ensure_headers() {
    [ -f "$root/usr/share/mingw-w64/include/uiautomationclient.h" ] && return 0
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends mingw-w64-x86-64-dev >/dev/null
    chroot "$root" apt-get clean
}

uia_headers() {
    ensure >&2
    echo "$root/usr/share/mingw-w64/include"
}

# What every program in the root runs with; DISPLAY comes from the caller. winedbg is off: a
# crash or a call Wine has not implemented ends the program instead of hanging in the debugger.
# Wine's C runtime returns an error where Microsoft's ends the process (a call with arguments
# its documentation rejects: setvbuf with _IOLBF and size 0, say); it says so on standard
# error as err:msvcrt:_invalid_parameter, which the tests fail on.
wine_vars=(PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 WINEPREFIX=/root/pfx WINEDEBUG=-all,err+msvcrt
    "WINEDLLOVERRIDES=mscoree,mshtml=;winedbg.exe=d")

wine_env() {
    chroot "$root" env -i "${wine_vars[@]}" "$@"
}

start() {
    local state="$1"
    shift
    ensure
    : >"$state"
    local folder
    for folder in "$@"; do
        folder="$(realpath "$folder")"
        mkdir -p "$root$folder"
        mount --bind "$folder" "$root$folder"
        echo "FOLDERS+=(\"$folder\")" >>"$state"
    done
    mount -t proc proc "$root/proc"
    echo "PROC=1" >>"$state"
    # Wine reaches the display through its abstract socket: the root has no /tmp/.X11-unix.
    local display=90
    while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
        display=$((display + 1))
    done
    Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    echo "XVFB_PID=$!" >>"$state"
    echo "DISPLAY=:$display" >>"$state"
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$display" ] && break
        sleep 0.05
    done
    wine_env wineserver -p
    wine_env DISPLAY=":$display" wineboot >/dev/null 2>&1 || true
}

stop() {
    local state="$1"
    [ -f "$state" ] || return 0
    local FOLDERS=() PROC="" XVFB_PID="" DISPLAY=""
    # shellcheck disable=SC1090
    source "$state"
    wine_env wineserver -k 2>/dev/null || true
    wine_env wineserver -w 2>/dev/null || true
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        while kill -0 "$XVFB_PID" 2>/dev/null; do sleep 0.05; done
    fi
    [ -z "$PROC" ] || umount "$root/proc" 2>/dev/null || umount -l "$root/proc" || true
    local folder
    for folder in "${FOLDERS[@]}"; do
        umount "$root$folder" 2>/dev/null || umount -l "$root$folder" || true
    done
    rm -f "$state"
}

exec_in() {
    local state="$1"
    shift
    local DISPLAY=""
    # shellcheck disable=SC1090
    source "$state"
    local program
    program="$(realpath "$1")"
    shift
    exec chroot "$root" env -i "${wine_vars[@]}" DISPLAY="$DISPLAY" wine "$program" "$@"
}

case "${1:-}" in
ensure) ensure ;;
uia-headers) uia_headers ;;
start) shift; start "$@" ;;
exec) shift; exec_in "$@" ;;
stop) shift; stop "$@" ;;
*) echo "usage: $0 ensure | uia-headers | start|exec|stop STATEFILE ..." >&2; exit 2 ;;
esac
