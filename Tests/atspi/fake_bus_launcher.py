#!/usr/bin/python3
"""A stand-in for the accessibility bus's launcher (at-spi-bus-launcher) on the session bus
named by DBUS_SESSION_BUS_ADDRESS: it owns org.a11y.Bus, answers GetAddress with ADDRESS ("never":
does not answer it at all; "run:PROGRAM": the address of a bus it starts itself with that
dbus-daemon and the tests' private configuration, as the real launcher does) and tells the
accessibility switch as SWITCH (on or off).
Usage: fake_bus_launcher.py AS ADDRESS SWITCH, where AS is
  installed  a copy of the interpreter named at-spi-bus-launcher, in a folder of root's that no
             one else may write, as the system installs the launcher (the tests run as root);
  squatter   the same copy in a folder under /tmp, which anyone may write;
  plain      the interpreter itself.
Prints "ready PID FOLDER" (the copy's folder, if any) once it owns the name, then the address of
a bus it runs; ends at the end of
standard input, and takes its copy and its bus with it."""
import os
import shutil
import subprocess
import sys
import tempfile

AS, ADDRESS, SWITCH = sys.argv[1:4]
COPY_FOLDER = "ORVEL_LAUNCHER_FOLDER"
# Root's folders that may hold the copy: the first that lets it run (/run may be noexec).
INSTALLED_FOLDERS = ("/run", "/var/lib", "/root")


def run_as_copy():
    """Runs this script again under a copy of the interpreter named as the launcher."""
    interpreter = os.path.realpath("/proc/self/exe")  # sys.executable may be a shim on PATH
    parents = INSTALLED_FOLDERS if AS == "installed" else ("/tmp",)
    for parent in parents:
        folder = tempfile.mkdtemp(prefix="orvel-launcher-", dir=parent)
        copy = os.path.join(folder, "at-spi-bus-launcher")
        shutil.copy(interpreter, copy)
        os.chmod(copy, 0o755)
        environment = dict(os.environ, **{COPY_FOLDER: folder})
        try:
            os.execve(copy, [copy, os.path.abspath(__file__), *sys.argv[1:]], environment)
        except OSError:
            shutil.rmtree(folder, ignore_errors=True)
    raise SystemExit("no folder lets a copy of the interpreter run")


if AS in ("installed", "squatter") and COPY_FOLDER not in os.environ:
    run_as_copy()

from gi.repository import Gio, GLib  # noqa: E402

bus = None
if ADDRESS.startswith("run:"):
    config = os.path.join(os.path.dirname(os.path.abspath(__file__)), "private-bus.conf")
    bus = subprocess.Popen([ADDRESS[4:], f"--config-file={config}", "--nofork",
                            "--print-address=1"], stdout=subprocess.PIPE, text=True)
    ADDRESS = bus.stdout.readline().strip()


def reply_for(message):
    if message.get_path() != "/org/a11y/bus":
        return None
    interface, member = message.get_interface(), message.get_member()
    if interface == "org.a11y.Bus" and member == "GetAddress":
        if ADDRESS == "never":
            return None  # the caller waits in vain
        reply = message.new_method_reply()
        reply.set_body(GLib.Variant("(s)", (ADDRESS,)))
        return reply
    if interface == "org.freedesktop.DBus.Properties" and member == "Get":
        reply = message.new_method_reply()
        reply.set_body(GLib.Variant("(v)", (GLib.Variant("b", SWITCH == "on"),)))
        return reply
    return message.new_method_error_literal("org.freedesktop.DBus.Error.Failed", member)


def on_message(connection, message, incoming):
    if not incoming or message.get_message_type() != Gio.DBusMessageType.METHOD_CALL:
        return message
    reply = reply_for(message)
    if reply is not None:
        connection.send_message(reply, Gio.DBusSendMessageFlags.NONE)
    return None


session = Gio.DBusConnection.new_for_address_sync(
    os.environ["DBUS_SESSION_BUS_ADDRESS"],
    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
    Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
session.add_filter(on_message)
owned = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "RequestName", GLib.Variant("(su)", ("org.a11y.Bus", 4)), None,
                          Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
if owned != 1:
    raise SystemExit("org.a11y.Bus has an owner already")
print("ready", os.getpid(), os.environ.get(COPY_FOLDER, ""), flush=True)
if bus is not None:
    print(ADDRESS, flush=True)
sys.stdin.read()
if bus is not None:
    bus.kill()
    bus.wait()
if COPY_FOLDER in os.environ:
    shutil.rmtree(os.environ[COPY_FOLDER], ignore_errors=True)
