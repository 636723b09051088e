#!/usr/bin/env bash
# Builds the Debian package, installs it with apt into a clean Debian root (a minimal
# debootstrap of this machine's release, from this machine's own package mirror) and runs the
# installed probe there. The clean root is cached (ORVEL_CHROOT_CACHE, default
# /var/cache/orvel-probe) and rebuilt when it is older than a week; each check works on a
# throwaway copy. Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

cache="${ORVEL_CHROOT_CACHE:-/var/cache/orvel-probe}"
# shellcheck disable=SC1091
release="$(. /etc/os-release && echo "$VERSION_CODENAME")"
base="$cache/$release-minbase"

# shellcheck source=scripts/debian-mirror.sh
source scripts/debian-mirror.sh

cmake --preset package >/dev/null
cmake --build --preset package >/dev/null
(cd build/package && cpack -G DEB >/dev/null)
package="$(ls build/package/orvel-probe_*.deb)"
echo "== $package"
dpkg-deb --field "$package" Depends

if [ ! -f "$base/.complete" ] || [ -n "$(find "$base/.complete" -mtime +7)" ]; then
    echo "== a clean $release root in $base (debootstrap, once a week)"
    rm -rf "$base" "$base.partial"
    mkdir -p "$cache"
    debootstrap --variant=minbase "$release" "$base.partial" "$(debian_mirror)" >/dev/null
    touch "$base.partial/.complete"
    mv "$base.partial" "$base"
fi

root="$(mktemp -d /tmp/orvel-package-root-XXXXXX)"
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
cp -a "$base/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
cp "$package" "$root/tmp/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

echo "== apt-get install ./$(basename "$package") in the clean root"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "/tmp/$(basename "$package")" >/dev/null

echo "== /usr/bin/orvel-probe --once in the clean root"
output="$(in_root /usr/bin/orvel-probe --once)"
echo "$output"
# No desktop there: the headless desktop's status line, and nothing else.
python3 - "$output" <<'EOF'
import json, sys
lines = sys.argv[1].splitlines()
assert len(lines) == 1, lines
status = json.loads(lines[0])
assert status["type"] == "status" and status["v"] == 1 and status["accessibility"] is True, status
EOF
test -f "$root/usr/share/man/man1/orvel-probe.1.gz"
zcat "$root/usr/share/man/man1/orvel-probe.1.gz" | grep -q '^\.TH ORVEL-PROBE 1'
echo "package check: installed, ran, man page in place"
