#!/usr/bin/env bash
# Installs the orvel-probe GNOME Shell extension for the current user and enables it. On GNOME
# under Wayland it is how the probe learns which window has the focus. GNOME Shell loads a new
# extension only when it starts: it takes effect at the next login.
#
#   install-gnome-extension.sh [--shell-version N] [--no-enable]
#
# The extension is built from extras/gnome-shell/ (or the folder this script was installed in):
# the shared logic between the head and tail of the running Shell's form (GNOME 43-44: legacy
# imports; 45 and later: ES modules). --shell-version picks the form without asking the Shell.
set -euo pipefail

uuid="orvel-probe@orvel"
here="$(cd "$(dirname "$0")" && pwd)"
if [ -f "$here/focus-reporter.js" ]; then
    sources="$here"
else
    sources="$here/../extras/gnome-shell"
fi

version=""
enable=yes
while [ $# -gt 0 ]; do
    case "$1" in
    --shell-version) version="${2:?a major version}"; shift 2 ;;
    --no-enable) enable=no; shift ;;
    *) echo "usage: $0 [--shell-version N] [--no-enable]" >&2; exit 2 ;;
    esac
done
if [ -z "$version" ]; then
    version="$(gnome-shell --version 2>/dev/null | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')"
fi
if ! [[ "$version" =~ ^[0-9]+$ ]]; then
    echo "cannot tell the GNOME Shell version: pass --shell-version N" >&2
    exit 1
fi
form=modules
[ "$version" -ge 45 ] || form=legacy

target="${XDG_DATA_HOME:-$HOME/.local/share}/gnome-shell/extensions/$uuid"
mkdir -p "$target"
cat "$sources/$form-head.js" "$sources/focus-reporter.js" "$sources/$form-tail.js" \
    >"$target/extension.js.new"
mv "$target/extension.js.new" "$target/extension.js"
sed "s/@SHELL_VERSIONS@/\"$version\"/" "$sources/metadata.json.in" >"$target/metadata.json"
echo "installed the extension $uuid for GNOME Shell $version ($form form) in $target"

if [ "$enable" = yes ]; then
    enabled="$(gsettings get org.gnome.shell enabled-extensions)"
    if [[ "$enabled" != *"'$uuid'"* ]]; then
        enabled="$(python3 -c '
import ast, sys
current = sys.argv[1].removeprefix("@as ")
names = ast.literal_eval(current) if current.strip() else []
print(str(names + [sys.argv[2]]))' "$enabled" "$uuid")"
        gsettings set org.gnome.shell enabled-extensions "$enabled"
    fi
    gsettings set org.gnome.shell disable-user-extensions false
    echo "enabled it"
fi
echo "GNOME Shell loads the extension at your next login: log out and in again."
