#!/usr/bin/python3
"""An application on the accessibility bus for the tab reader's tests, and the bus's registry,
on the bus named by DBUS_SESSION_BUS_ADDRESS. Usage: fake_accessible_app.py KIND [DIRECT], where
KIND is
  browser  a browser's frame, active, with a page in it whose address changes at every look
           (a single-page site);
  endless  a frame whose every node claims 2^31-1 children;
  slow     40 windows, each call to them answered after 240 ms;
  elsewhere  as browser, but it names the bus daemon's socket as its own for direct calls;
  loading  as browser, but the page has no name at first;
and DIRECT, when given, is the address the application names for direct calls (as a toolkit
names its own socket).
Prints "ready PID" once it serves; at the end of standard input prints "served N SLOW", the calls
the application's objects answered and those of them answered late, and ends."""
import os
import sys
import threading
import time

from gi.repository import Gio, GLib

KIND = sys.argv[1]
DIRECT = sys.argv[2] if len(sys.argv) > 2 else ""
ROOT = "/org/a11y/atspi/accessible/root"
ROLE_FRAME, ROLE_PANEL, ROLE_APPLICATION, ROLE_DOCUMENT_WEB = 23, 39, 75, 95
ACTIVE, SHOWING = 1 << 1, 1 << 25
MOST = 2**31 - 1

served = 0
late = 0
looks = 0


names = 0


def page_name(path):
    """A loading page has no name for the first few looks at its node."""
    global names
    if path == "/page":
        names += 1
    return "" if KIND == "loading" and names <= 8 else "Seite"


def address():
    global looks
    looks += 1
    return f"https://example.org/seite?{looks}"

served_lock = threading.Lock()


def node(path):
    """(role, states, name, child count, child path by index, document attributes)"""
    if KIND in ("browser", "elsewhere", "loading"):
        tree = {
            ROOT: (ROLE_APPLICATION, 0, "Firefox", 1, lambda i: "/frame", {}),
            "/frame": (ROLE_FRAME, ACTIVE | SHOWING, "Seite — Mozilla Firefox", 1,
                       lambda i: "/panel", {}),
            "/panel": (ROLE_PANEL, SHOWING, "", 1, lambda i: "/page", {}),
            "/page": (ROLE_DOCUMENT_WEB, SHOWING, page_name(path), 0, None,
                      {"DocURL": address}),
        }
        return tree.get(path)
    if KIND == "endless":
        if path == ROOT:
            return (ROLE_APPLICATION, 0, "Firefox", 1, lambda i: "/n", {})
        return (ROLE_PANEL, ACTIVE | SHOWING, "Endlos — Mozilla Firefox", MOST,
                lambda i: f"{path}/{i}", {})
    if KIND == "slow":
        if path == ROOT:
            return (ROLE_APPLICATION, 0, "Firefox", 40, lambda i: f"/window/{i}", {})
        global late
        with served_lock:
            late += 1
        time.sleep(0.24)
        return (ROLE_FRAME, SHOWING, "Anderes Fenster", 0, None, {})
    raise SystemExit(f"unknown kind {KIND}")


def answer(message, signature, value):
    reply = message.new_method_reply()
    reply.set_body(GLib.Variant(signature, value))
    return reply


def accessible_reply(message, bus_name):
    interface, member, path = message.get_interface(), message.get_member(), message.get_path()
    found = node(path)
    if found is None:
        return message.new_method_error_literal("org.freedesktop.DBus.Error.UnknownObject", path)
    role, states, name, count, child, attributes = found
    args = message.get_body().unpack() if message.get_body() else ()
    if interface == "org.freedesktop.DBus.Properties" and member == "Get":
        if args[1] == "ChildCount":
            return answer(message, "(v)", (GLib.Variant("i", count),))
        if args[1] in ("Name", "Description"):
            return answer(message, "(v)", (GLib.Variant("s", name if args[1] == "Name" else ""),))
    elif member == "GetChildAtIndex" and 0 <= args[0] < count:
        return answer(message, "((so))", ((bus_name, child(args[0])),))
    elif member == "GetRole":
        return answer(message, "(u)", (role,))
    elif member == "GetState":
        return answer(message, "(au)", ([states & 0xFFFFFFFF, states >> 32],))
    elif member == "GetAttributeValue" and args[0] in attributes:
        return answer(message, "(s)", (attributes[args[0]](),))
    elif member == "GetApplicationBusAddress":
        elsewhere = os.environ["DBUS_SESSION_BUS_ADDRESS"].split(",")[0]
        return answer(message, "(s)", (elsewhere if KIND == "elsewhere" else DIRECT,))
    return message.new_method_error_literal("org.freedesktop.DBus.Error.Failed", member)


def serve(connection, reply_for):
    def on_message(conn, message, incoming):
        if not incoming or message.get_message_type() != Gio.DBusMessageType.METHOD_CALL:
            return message
        reply = reply_for(message)
        if reply is None:
            return message
        conn.send_message(reply, Gio.DBusSendMessageFlags.NONE)
        return None
    connection.add_filter(on_message)


def connect():
    return Gio.DBusConnection.new_for_address_sync(
        os.environ["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


application = connect()
registry = connect()
app_name = application.get_unique_name()


def application_reply(message):
    global served
    with served_lock:
        served += 1
    return accessible_reply(message, app_name)


def registry_reply(message):
    if message.get_path() != ROOT:
        return None
    member = message.get_member()
    if member == "Get":
        return answer(message, "(v)", (GLib.Variant("i", 1),))
    if member == "GetChildAtIndex":
        return answer(message, "((so))", ((app_name, ROOT),))
    return message.new_method_error_literal("org.freedesktop.DBus.Error.Failed", member)


serve(application, application_reply)
serve(registry, registry_reply)
registry.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "RequestName", GLib.Variant("(su)", ("org.a11y.atspi.Registry", 4)),
                   None, Gio.DBusCallFlags.NONE, -1, None)
print("ready", os.getpid(), flush=True)
sys.stdin.read()
with served_lock:
    print("served", served, late, flush=True)
