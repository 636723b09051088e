#!/usr/bin/python3
"""The session's services as the probe asks them, on a bus of the test's own: logind
(org.freedesktop.login1: GetSessionByPID, GetSession, the session's LockedHint), a locker's
screensaver interface (org.gnome.ScreenSaver) or Mutter's idle monitor
(org.gnome.Mutter.IdleMonitor). Commands on standard input: "lock", "unlock"; "ready" is written
once the name is owned.
Usage: fake_session_services.py MODE [IDLE_MS]
  logind                 knows the caller's session
  logind-by-id           knows the session by its id (3) only, not by the caller's process
  logind-no-session      knows no session
  logind-silent          never answers for the caller's session
  logind-silent-hint     never answers for the session's LockedHint
  logind-long-path       names the session by a path of 2,000 bytes
  screensaver            GNOME's locker
  mutter                 the idle monitor, whose GetIdletime answers IDLE_MS"""
import sys
import threading

from gi.repository import Gio, GLib

MODE = sys.argv[1]
SESSION_PATH = "/org/freedesktop/login1/session/_3"
if MODE == "logind-long-path":
    SESSION_PATH += "_" * (2000 - len(SESSION_PATH))

LOGIND_XML = """<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
    <method name="GetSession"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.login1.Session">
    <property name="LockedHint" type="b" access="read"/>
  </interface>
</node>"""
# Properties served by hand, so that a Get can go unanswered.
PROPERTIES_XML = """<node>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
  </interface>
</node>"""
MUTTER_XML = """<node>
  <interface name="org.gnome.Mutter.IdleMonitor">
    <method name="GetIdletime"><arg type="t" direction="out"/></method>
    <method name="AddIdleWatch"><arg type="t" direction="in"/><arg type="u" direction="out"/></method>
    <method name="AddUserActiveWatch"><arg type="u" direction="out"/></method>
    <method name="RemoveWatch"><arg type="u" direction="in"/></method>
    <signal name="WatchFired"><arg type="u"/></signal>
  </interface>
</node>"""
SCREENSAVER_XML = """<node>
  <interface name="org.gnome.ScreenSaver">
    <method name="GetActive"><arg type="b" direction="out"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface>
</node>"""

locked = False
connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
loop = GLib.MainLoop()


def no_session(invocation):
    invocation.return_dbus_error("org.freedesktop.login1.NoSessionForPID", "no session")


unanswered = []  # calls left without a reply, kept so that none is answered for them


def manager_call(conn, sender, path, interface, method, params, invocation):
    if MODE == "logind-silent":
        unanswered.append(invocation)
    elif MODE == "logind-no-session" or (MODE == "logind-by-id" and method == "GetSessionByPID"):
        no_session(invocation)
    elif method == "GetSession" and params.unpack()[0] != "3":
        invocation.return_dbus_error("org.freedesktop.login1.NoSuchSession", "no such session")
    else:
        invocation.return_value(GLib.Variant("(o)", (SESSION_PATH,)))


def session_property(conn, sender, path, interface, name):
    return GLib.Variant("b", locked)


def silent_properties(conn, sender, path, interface, method, params, invocation):
    unanswered.append(invocation)


def screensaver_call(conn, sender, path, interface, method, params, invocation):
    invocation.return_value(GLib.Variant("(b)", (locked,)))


def mutter_call(conn, sender, path, interface, method, params, invocation):
    if method == "GetIdletime":
        invocation.return_value(GLib.Variant("(t)", (int(sys.argv[2]),)))
    elif method == "AddIdleWatch":
        invocation.return_value(GLib.Variant("(u)", (1,)))
    elif method == "AddUserActiveWatch":
        invocation.return_value(GLib.Variant("(u)", (2,)))
    else:
        invocation.return_value(None)


def change(value):
    global locked
    locked = value
    if MODE.startswith("logind"):
        connection.emit_signal(None, SESSION_PATH, "org.freedesktop.DBus.Properties",
                               "PropertiesChanged",
                               GLib.Variant("(sa{sv}as)", ("org.freedesktop.login1.Session",
                                                           {"LockedHint": GLib.Variant("b", value)},
                                                           [])))
    else:
        connection.emit_signal(None, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
                               "ActiveChanged", GLib.Variant("(b)", (value,)))
    return False


if MODE.startswith("logind"):
    info = Gio.DBusNodeInfo.new_for_xml(LOGIND_XML)
    connection.register_object("/org/freedesktop/login1", info.interfaces[0], manager_call,
                               None, None)
    if MODE == "logind-silent-hint":
        properties = Gio.DBusNodeInfo.new_for_xml(PROPERTIES_XML)
        connection.register_object(SESSION_PATH, properties.interfaces[0], silent_properties,
                                   None, None)
    else:
        connection.register_object(SESSION_PATH, info.interfaces[1], None, session_property,
                                   None)
    name = "org.freedesktop.login1"
elif MODE == "mutter":
    info = Gio.DBusNodeInfo.new_for_xml(MUTTER_XML)
    connection.register_object("/org/gnome/Mutter/IdleMonitor/Core", info.interfaces[0],
                               mutter_call, None, None)
    name = "org.gnome.Mutter.IdleMonitor"
else:
    info = Gio.DBusNodeInfo.new_for_xml(SCREENSAVER_XML)
    connection.register_object("/org/gnome/ScreenSaver", info.interfaces[0], screensaver_call,
                               None, None)
    name = "org.gnome.ScreenSaver"

Gio.bus_own_name_on_connection(connection, name, Gio.BusNameOwnerFlags.NONE,
                               lambda *a: print("ready", flush=True), None)


def commands():
    for line in sys.stdin:
        GLib.idle_add(change, line.strip() == "lock")
    GLib.idle_add(loop.quit)


threading.Thread(target=commands, daemon=True).start()
loop.run()
