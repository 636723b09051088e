#!/usr/bin/env bash
# The desktops users run today, for the tests: KWin 6, GNOME Shell 48 and sway 1.10 in a
# minimal Debian 13 (trixie) root, made with debootstrap from this machine's own mirror and
# cached (ORVEL_TRIXIE_CACHE, default /var/cache/orvel-probe), rebuilt when older than a week.
# Run as root.
#
#   scripts/trixie-desktops.sh ensure           makes the cached root if needed
#   scripts/trixie-desktops.sh run COMMAND...   runs the command in the root: this checkout at
#                                               the same path, /proc, /sys and /dev as here, and
#                                               a network namespace of its own, so that the
#                                               root's X and bus sockets (abstract ones too) and
#                                               the host's never meet
#
# Programs built here run there unchanged: that is the test of the Linux binary's portability.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/debian-mirror.sh
source scripts/debian-mirror.sh

root="${ORVEL_TRIXIE_CACHE:-/var/cache/orvel-probe}/trixie-desktops"
checkout="$(pwd)"

packages=(
    kwin-wayland gnome-shell sway foot xwayland dbus dbus-bin at-spi2-core
    python3 python3-gi gir1.2-gtk-3.0 gir1.2-gtk-4.0 zenity
    xdotool x11-utils procps libglib2.0-bin firefox-esr
)

ensure() {
    if [ -f "$root/.complete" ] && [ -z "$(find "$root/.complete" -mtime +7)" ]; then
        return 0
    fi
    echo "== KWin 6, GNOME Shell 48 and sway 1.10 in a trixie root at $root (debootstrap, once a week)" >&2
    rm -rf "$root" "$root.partial"
    mkdir -p "$(dirname "$root")"
    debootstrap --variant=minbase trixie "$root.partial" "$(debian_mirror)" >/dev/null
    cp /etc/resolv.conf "$root.partial/etc/resolv.conf"
    mount -t proc proc "$root.partial/proc"
    trap 'umount "$root.partial/proc" 2>/dev/null || true' EXIT
    chroot "$root.partial" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
    chroot "$root.partial" apt-get clean
    umount "$root.partial/proc"
    trap - EXIT
    touch "$root.partial/.complete"
    mv "$root.partial" "$root"
}

# In a mount and network namespace of its own: the binds end with the command.
run() {
    ensure
    unshare --mount --net --fork -- bash -euo pipefail -c '
        root="$1" checkout="$2"
        shift 2
        mount --make-rprivate /
        ip link set lo up 2>/dev/null || true
        for folder in /proc /sys /dev /dev/pts; do
            mount --rbind "$folder" "$root$folder"
        done
        mount -t tmpfs tmpfs "$root/tmp"
        mount -t tmpfs tmpfs "$root/run"
        mkdir -p "$root$checkout"
        mount --bind "$checkout" "$root$checkout"
        exec chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root \
            "$@"
    ' run "$root" "$checkout" "$@"
}

case "${1:-}" in
ensure) ensure ;;
run)
    shift
    run "$@"
    ;;
*)
    echo "usage: $0 ensure | run COMMAND..." >&2
    exit 2
    ;;
esac
