// orvel-probe: reports the focused window to the probes that ask for it (GNOME 43 and 44).
/* exported init */
const {Gio, GLib} = imports.gi;

