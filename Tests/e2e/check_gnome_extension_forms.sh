#!/usr/bin/env bash
# Both forms of the GNOME Shell extension, as the installer assembles them, are JavaScript that
# parses: the legacy form as a script, the module form as a module; and the logic they share
# keeps its rules (gnome_extension_rules.js: private windows as the probe's catalogue has them,
# subscribers' places, installed programs).
# Usage: check_gnome_extension_forms.sh INSTALLER NODE
set -euo pipefail
installer="$1"
node="$2"
here="$(cd "$(dirname "$0")" && pwd)"
sources="$here/../.."
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
for version in 43 45; do
    HOME="$home/$version" XDG_DATA_HOME="" "$installer" --shell-version "$version" --no-enable >/dev/null
done
folder="share/gnome-shell/extensions/orvel-probe@orvel"
"$node" --check "$home/43/.local/$folder/extension.js"
cp "$home/45/.local/$folder/extension.js" "$home/modules.mjs"
"$node" --check "$home/modules.mjs"
grep -q '"shell-version": \["43"\]' "$home/43/.local/$folder/metadata.json"
grep -q '"shell-version": \["45"\]' "$home/45/.local/$folder/metadata.json"
grep -q '^function init()' "$home/43/.local/$folder/extension.js"
grep -q '^export default class' "$home/45/.local/$folder/extension.js"
"$node" "$here/gnome_extension_rules.js" "$sources/extras/gnome-shell/focus-reporter.js" \
    "$sources/Sources/ProbeCore/include/ProbeCore/AccessibleBrowsers.hpp" \
    "$sources/Sources/ProbeCore/AccessibleBrowsers.cpp"
