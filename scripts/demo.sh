#!/usr/bin/env bash
# Shows the probe's live stream. With a desktop session it just runs the probe. Without one it
# starts a throwaway headless desktop, whichever this machine has: X11 (Xvfb + openbox: two
# xterms and a GTK dialog), else sway (two foot terminals and an XWayland xterm); it switches
# between the windows and retitles them while the probe runs, then tears everything down.
#   scripts/demo.sh [x11 | sway | wlroots | kwin | gnome]   the headless desktop to use;
#       wlroots is sway read through the foreign-toplevel protocol, kwin is KDE Plasma's
#       compositor read through the probe's KWin script, gnome is GNOME Shell read through the
#       probe's extension
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/demo-stream.sh
source scripts/demo-stream.sh

desktop="${1:-}"
case "$desktop" in
sway) exec scripts/demo-sway.sh ;;
wlroots) exec scripts/demo-sway.sh wlroots ;;
kwin) exec scripts/demo-kwin.sh ;;
gnome) exec scripts/demo-gnome.sh ;;
x11) ;;
"")
    if [ -n "${WAYLAND_DISPLAY:-}${SWAYSOCK:-}" ] ||
        { [ -n "${DISPLAY:-}" ] && xprop -root >/dev/null 2>&1; }; then
        echo "== orvel-probe in this session (Ctrl-C to stop)" >&2
        exec "$probe"
    fi
    if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
        command -v sway >/dev/null && exec scripts/demo-sway.sh
        echo "no headless desktop here: install Xvfb and openbox, or sway" >&2
        exit 1
    fi
    ;;
*) echo "usage: $0 [x11 | sway | wlroots | kwin | gnome]" >&2; exit 2 ;;
esac

state="$(mktemp -u)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    scripts/headless-desktop.sh stop "$state"
}
trap cleanup EXIT
scripts/headless-desktop.sh start "$state"
# shellcheck disable=SC1090
source "$state"
echo "== headless desktop on $DISPLAY" >&2

xterm -class Editor -T "notes.txt" &
pids+=($!)
xterm -class Terminal -T "~ - bash" &
pids+=($!)
NO_AT_BRIDGE=1 zenity --info --title="Bericht" --text="Ein GTK-Fenster" 2>/dev/null &
pids+=($!)
sleep 1
editor="$(xdotool search --sync --class Editor | head -n 1)"
terminal="$(xdotool search --sync --class Terminal | head -n 1)"
dialog="$(xdotool search --sync --name '^Bericht$' | head -n 1)"

start_stream
pids+=("$probe_pid")
xdotool windowactivate --sync "$terminal"; step "switched to Terminal"
xdotool windowactivate --sync "$editor"; step "switched to Editor"
xdotool set_window --name "notes.txt • edited" "$editor"; step "retitled Editor"
xdotool windowactivate --sync "$terminal"; step "back to Terminal"
xdotool set_window --name "~/Projekte - vim Grüße.md" "$terminal"; step "retitled Terminal"
xdotool windowactivate --sync "$dialog"; step "switched to the GTK dialog"
end_stream
