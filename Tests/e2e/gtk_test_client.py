#!/usr/bin/python3
"""A scriptable GTK client for the end-to-end tests on desktops without a protocol of their own
for our X test client: one process (one application, its app_id the first argument) that owns
several windows. It speaks the X test client's commands, one per line ("\\n" in a title stands
for a line feed):
  window ID TITLE   open a window; answers "window ID 0"
  title ID TITLE    retitle it; answers "titled ID"
  close ID          close it; answers "closed ID"
GDK_BACKEND picks Wayland or X11."""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

GLib.set_prgname(sys.argv[1])  # GTK's app_id on Wayland, WM_CLASS on X11
windows = {}


def unescaped(text):
    return text.replace("\\n", "\n").replace("\\\\", "\\")


def answer(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def command(channel, condition):
    line = channel.readline()
    if not line:
        Gtk.main_quit()
        return False
    verb, _, rest = line.rstrip("\n").partition(" ")
    name, _, title = rest.partition(" ")
    if verb == "window":
        window = Gtk.Window(title=unescaped(title))
        window.set_default_size(320, 200)
        window.show_all()
        windows[name] = window
        answer(f"window {name} 0")
    elif verb == "title":
        windows[name].set_title(unescaped(title))
        answer(f"titled {name}")
    elif verb == "close":
        windows.pop(name).destroy()
        answer(f"closed {name}")
    return True


channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                  command)
Gtk.main()
