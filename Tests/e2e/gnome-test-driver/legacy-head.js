// orvel-probe's test driver (GNOME 43 and 44).
/* exported init */
const {Clutter, Gio, GLib} = imports.gi;

