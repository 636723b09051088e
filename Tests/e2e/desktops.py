"""Throwaway desktops for the end-to-end tests, behind one small interface, so that one table of
cases runs against each: X11 (Xvfb and openbox), sway through its IPC socket, and the same sway
seen through the wlroots foreign-toplevel protocol with the IPC socket hidden.

A session opens applications; an application opens windows; a window can be focused, retitled
and closed. Titles are unique within a test: windows are found by them."""
import ast
import itertools
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

from lines import PATIENCE


# The KWin sessions' input program (test_presence.py sets it).
POINTER_NUDGE = None


def read_state(path, env):
    """The exports of a helper script's state file, applied to env; the other assignments."""
    other = {}
    with open(path) as handle:
        for line in handle:
            key, _, value = line.strip().removeprefix("export ").partition("=")
            if line.startswith("export "):
                env[key] = value
            elif key:
                other[key] = value
    return other


def read_text(path):
    """The file's text without surrounding white space; empty while it does not exist."""
    try:
        with open(path) as handle:
            return handle.read().strip()
    except FileNotFoundError:
        return ""


def enable_accessibility(env, prefix=()):
    """Accessibility on for a session's bus, as the desktop's setting turns it on; prefix runs
    busctl as the session's user."""
    subprocess.run([*prefix, "busctl", "--user", "set-property", "org.a11y.Bus",
                    "/org/a11y/bus", "org.a11y.Status", "IsEnabled", "b", "true"], env=env,
                   check=True)


def wait_until(condition, what, timeout=10.0):
    deadline = time.monotonic() + timeout * PATIENCE
    while not (result := condition()):
        if time.monotonic() > deadline:
            raise AssertionError(f"the desktop did not get there: {what}")
        time.sleep(0.05)
    return result


def spawn(command, **popen):
    """A process in a group of its own: runuser leaves its child behind when killed alone."""
    return subprocess.Popen(command, start_new_session=True, **popen)


def end(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


class TestClient:
    """The X test client: one process, one class (the application), several windows."""

    def __init__(self, command, env, cls):
        self.process = spawn([*command, cls], env=env, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, text=True)
        self.names = itertools.count(1)

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().split()

    def end(self):
        end(self.process)
        self.process.stdin.close()
        self.process.stdout.close()


def escaped(title):
    return title.replace("\\", "\\\\").replace("\n", "\\n")


# X11: Xvfb and openbox

class X11Window:
    def __init__(self, session, client, title):
        self.session, self.client = session, client
        self.name = str(next(client.names))
        self.xid = client.send(f"window {self.name} {escaped(title)}")[2]

    def focus(self):
        subprocess.run(["xdotool", "windowactivate", "--sync", self.xid], env=self.session.env,
                       check=True, timeout=10, capture_output=True)

    def retitle(self, title):
        self.client.send(f"title {self.name} {escaped(title)}")

    def close(self):
        self.client.send(f"close {self.name}")


class X11App:
    def __init__(self, session, app_id):
        self.session = session
        self.client = TestClient([session.client], session.env, app_id)
        session.ends.append(self.client.end)

    def window(self, title):
        return X11Window(self.session, self.client, title)


class RootSession:
    """What the desktops whose probe runs as root (X11, KWin, GNOME Shell) share."""

    def probe_command(self, probe, *flags):
        return [probe, *flags]

    def enable_accessibility(self):
        enable_accessibility(self.env)

    def user_folder(self):
        """A folder for the desktop's applications (a browser's home, pages)."""
        folder = tempfile.mkdtemp(prefix="orvel-user-")
        os.chmod(folder, 0o755)
        return folder


class X11Session(RootSession):
    name = "x11"
    gone_message = "orvel-probe: Verbindung zum X-Server verloren\n"
    has_pids = True

    def __init__(self, script, client):
        self.script, self.client = script, client
        self.state = tempfile.mktemp(prefix="orvel-desktop-")
        subprocess.run([script, "start", self.state, "--bus"], check=True)
        self.env = dict(os.environ)
        read_state(self.state, self.env)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.ends = []

    def app(self, app_id, native=True):
        return X11App(self, app_id)

    def browser_options(self, home):
        """How the session's user starts a browser: a command prefix and the profile's owner."""
        return {"launcher": ["env", f"HOME={home}"], "owner": None}

    def focus_title(self, title):
        subprocess.run(["xdotool", "search", "--sync", "--name", f"^{title}$", "windowactivate",
                        "--sync"], env=self.env, timeout=30, check=True, capture_output=True)

    def user_input(self):
        """The pointer moves, through XTEST, as a user's would."""
        subprocess.run(["xdotool", "mousemove_relative", "--", "1", "1"], env=self.env,
                       timeout=10, check=True, capture_output=True)

    def gtk_dialog(self, title):
        """A GTK dialog with accessibility on, focused."""
        env = dict(self.env, GTK_A11Y="atspi", NO_AT_BRIDGE="0")
        dialog = spawn(["zenity", "--question", f"--title={title}", "--text=Fokussiert?"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.ends.append(lambda: end(dialog))
        subprocess.run(["xdotool", "search", "--sync", "--name", f"^{title}$", "windowactivate",
                        "--sync"], env=self.env, timeout=15, check=True, capture_output=True)

    def switch_rapidly(self, windows, count):
        """count focus requests, round the windows, as fast as the desktop takes them."""
        chain = []
        for i in range(count):
            chain += ["windowactivate", windows[i % len(windows)].xid]
        subprocess.run(["xdotool", *chain], env=self.env, check=True, timeout=60,
                       capture_output=True)

    def show_empty_workspace(self, empty=True):
        subprocess.run(["xdotool", "set_desktop", "1" if empty else "0"], env=self.env,
                       check=True, timeout=10)

    def focused_title(self):
        """The title of the window the desktop has focused now; None while it has none."""
        result = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=self.env,
                                capture_output=True, text=True)
        return result.stdout.rstrip("\n") if result.returncode == 0 else None

    def end_windows(self):
        while self.ends:
            self.ends.pop()()

    def go_away(self):
        self.stop()

    def stop(self):
        self.end_windows()
        subprocess.run([self.script, "stop", self.state], check=False)


# sway, headless; its windows are foot terminals (native) or the X test client (XWayland)

class SwayWindow:
    def __init__(self, session, title, timeout=10.0):
        self.session, self.title = session, title
        self.con_id = wait_until(lambda: session.container(title), f"a window titled {title!r}",
                                 timeout)

    def focus(self):
        self.session.swaymsg(f"[con_id={self.con_id}] focus")

    def focus_command(self):
        return f"[con_id={self.con_id}] focus"


class FootWindow(SwayWindow):
    """A footclient window of its application's foot server, running a sleep of its own."""
    marks = itertools.count(86400)

    def __init__(self, app, title):
        session = app.session
        self.mark = next(FootWindow.marks)
        self.process = spawn(
            session.as_user("footclient", f"--server-socket={app.socket}", "--app-id", app.app_id,
                            "--title", title, "sh", "-c", f"exec sleep {self.mark}"),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        session.ends.append(self.end)
        super().__init__(session, title)

    def retitle(self, title):
        # OSC 2 on the terminal's pty (foot drops control characters from titles).
        sleeper = wait_until(lambda: subprocess.run(
            ["pgrep", "-f", f"^sleep {self.mark}$"], capture_output=True, text=True).stdout.split(),
            "the terminal's shell")
        with open(os.readlink(f"/proc/{sleeper[0]}/fd/0"), "w") as terminal:
            terminal.write(f"\033]2;{title}\007")

    def close(self):
        self.session.swaymsg(f"[con_id={self.con_id}] kill")

    def end(self):
        end(self.process)


class FootApp:
    """One foot server: its windows are one process, one application."""
    count = itertools.count()

    def __init__(self, session, app_id):
        self.session, self.app_id = session, app_id
        self.socket = os.path.join(session.env["XDG_RUNTIME_DIR"], f"foot-{next(self.count)}.sock")
        self.server = spawn(session.as_user("foot", f"--server={self.socket}"),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        session.ends.append(self.end)
        wait_until(lambda: os.path.exists(self.socket), "the foot server")

    def window(self, title):
        return FootWindow(self, title)

    def end(self):
        end(self.server)


class XWaylandWindow(SwayWindow):
    def __init__(self, app, title):
        self.client = app.client
        self.name = str(next(app.client.names))
        app.client.send(f"window {self.name} {escaped(title)}")
        super().__init__(app.session, title)

    def retitle(self, title):
        self.client.send(f"title {self.name} {escaped(title)}")

    def close(self):
        self.client.send(f"close {self.name}")


class XWaylandApp:
    def __init__(self, session, app_id):
        self.session = session
        self.client = TestClient(session.as_user(session.client_copy,
                                                 display=session.xwayland_display()),
                                 None, app_id)
        session.ends.append(self.client.end)

    def window(self, title):
        return XWaylandWindow(self, title)


class SwaySession:
    """sway as the unprivileged user the helper script creates (sway refuses root). protocol
    is "ipc" (the probe sees SWAYSOCK) or "wlroots" (the socket hidden: foreign-toplevel)."""
    has_pids = None  # set per protocol

    def __init__(self, script, client, protocol):
        self.script, self.protocol = script, protocol
        self.name = protocol
        self.has_pids = protocol == "ipc"
        self.gone_message = ("orvel-probe: Verbindung zu sway verloren\n" if protocol == "ipc"
                             else "orvel-probe: Verbindung zum Wayland-Compositor verloren\n")
        self.state = tempfile.mktemp(prefix="orvel-sway-state-")
        subprocess.run([script, "start", self.state], check=True)
        self.sway_env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "I3SOCK")}
        self.user = read_state(self.state, self.sway_env)["SWAY_USER"]
        self.env = dict(self.sway_env)
        if protocol == "wlroots":
            del self.env["SWAYSOCK"]
        # The sway user runs the X test client; it cannot read root's build tree.
        self.client_copy = os.path.join(self.sway_env["XDG_RUNTIME_DIR"], "x11-test-client")
        subprocess.run(["install", "-m", "755", "-o", self.user, client, self.client_copy],
                       check=True)
        self.probe_copies = {}
        self.display = None
        self.ends = []
        # The user's programs start in the user's own folder, not in the test's working
        # directory, which the user may not enter (a checkout under /root): checked here from a
        # folder only root can enter, so that every run shows it.
        closed = tempfile.mkdtemp(prefix="orvel-root-only-")
        try:
            started_in = subprocess.run(self.as_user("sh", "-c", "ls . >/dev/null && pwd"),
                                        cwd=closed, capture_output=True, text=True)
        finally:
            os.rmdir(closed)
        if started_in.stdout.strip() != self.sway_env["XDG_RUNTIME_DIR"]:
            raise AssertionError(f"the sway user's programs do not start in its own folder: "
                                 f"{started_in.stdout}{started_in.stderr}")

    def as_user(self, *command, display=None):
        env = ["LANG=C.UTF-8", f"XDG_RUNTIME_DIR={self.sway_env['XDG_RUNTIME_DIR']}",
               f"WAYLAND_DISPLAY={self.sway_env['WAYLAND_DISPLAY']}"]
        if display:
            env.append(f"DISPLAY={display}")
        return ["runuser", "-u", self.user, "--", "env", "-C", self.sway_env["XDG_RUNTIME_DIR"],
                *env, *command]

    def xwayland_display(self):
        if self.display is None:
            answer = os.path.join(self.sway_env["XDG_RUNTIME_DIR"], "display")
            self.swaymsg(f"exec echo $DISPLAY > {answer}")
            self.display = wait_until(lambda: read_text(answer), "DISPLAY")
        return self.display

    def swaymsg(self, *args):
        return subprocess.run(["swaymsg", "-s", self.sway_env["SWAYSOCK"], *args], check=True,
                              capture_output=True, text=True, timeout=10).stdout

    def container(self, title):
        """The con_id of the window titled so, once sway shows it."""
        pending = [json.loads(self.swaymsg("-t", "get_tree"))]
        while pending:
            node = pending.pop()
            if node.get("name") == title and node.get("pid"):
                return node["id"]
            pending += node.get("nodes", []) + node.get("floating_nodes", [])
        return None

    def app(self, app_id, native=True):
        return FootApp(self, app_id) if native else XWaylandApp(self, app_id)

    def probe_command(self, probe, *flags):
        """The probe, run as sway's user as a user's own session would; env passes through."""
        if probe not in self.probe_copies:
            copy = os.path.join(self.sway_env["XDG_RUNTIME_DIR"], f"probe-{len(self.probe_copies)}")
            subprocess.run(["install", "-m", "755", "-o", self.user, probe, copy], check=True)
            self.probe_copies[probe] = copy
        return ["runuser", "-u", self.user, "--", "env", "-C", self.sway_env["XDG_RUNTIME_DIR"],
                self.probe_copies[probe], *flags]

    def enable_accessibility(self):
        enable_accessibility(None, self.as_user(
            "env", f"DBUS_SESSION_BUS_ADDRESS={self.sway_env['DBUS_SESSION_BUS_ADDRESS']}"))

    def user_folder(self):
        folder = tempfile.mkdtemp(prefix="orvel-user-")
        os.chmod(folder, 0o755)
        subprocess.run(["chown", self.user, folder], check=True)
        return folder

    def browser_options(self, home):
        return {"launcher": self.as_user(
            "env", f"HOME={home}", "MOZ_ENABLE_WAYLAND=1",
            f"DBUS_SESSION_BUS_ADDRESS={self.sway_env['DBUS_SESSION_BUS_ADDRESS']}"),
            "owner": self.user}

    def focus_title(self, title):
        # A browser may take long to show its window on a loaded machine (seen under ASan).
        SwayWindow(self, title, timeout=30).focus()

    def gtk_dialog(self, title):
        """A GTK dialog with accessibility on, focused."""
        dialog = spawn(self.as_user("env", "GTK_A11Y=atspi", "NO_AT_BRIDGE=0",
                                    f"DBUS_SESSION_BUS_ADDRESS={self.sway_env['DBUS_SESSION_BUS_ADDRESS']}",
                                    "zenity", "--question", f"--title={title}", "--text=Fokussiert?"),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.ends.append(lambda: end(dialog))
        SwayWindow(self, title).focus()

    def switch_rapidly(self, windows, count):
        self.swaymsg(";".join(windows[i % len(windows)].focus_command() for i in range(count)))

    def user_input(self):
        """The seat's pointer moves, as a user's would: sway counts it as activity."""
        self.swaymsg("seat - cursor move 1 1")

    def show_empty_workspace(self, empty=True):
        self.swaymsg(f"workspace {'9' if empty else '1'}")

    def focused_title(self):
        pending = [json.loads(self.swaymsg("-t", "get_tree"))]
        while pending:
            node = pending.pop()
            if node.get("focused") and node.get("pid"):
                return node.get("name")
            pending += node.get("nodes", []) + node.get("floating_nodes", [])
        return None

    def end_windows(self):
        while self.ends:
            self.ends.pop()()
        # Wait until sway has let the windows go, so the next test starts on an empty desktop.
        wait_until(lambda: '"pid"' not in self.swaymsg("-t", "get_tree"), "no windows left")

    def go_away(self):
        # sway may leave before it answers.
        subprocess.run(["swaymsg", "-s", self.sway_env["SWAYSOCK"], "exit"], capture_output=True,
                       timeout=10)

    def stop(self):
        for end in reversed(self.ends):
            end()
        self.ends = []
        subprocess.run([self.script, "stop", self.state], check=False)


# KWin and GNOME Shell, headless, as root with buses of their own; their windows are GTK windows
# of our test client (native Wayland) or the X test client (XWayland). Neither has a command
# line for windows: one-shot KWin scripts, and a driver extension in GNOME Shell, stand in.

class GtkWindow:
    def __init__(self, app, title):
        self.session, self.client, self.title = app.session, app.client, title
        self.name = str(next(app.client.names))
        app.client.send(f"window {self.name} {escaped(title)}")
        wait_until(lambda: self.session.has_window(title), f"a window titled {title!r}")

    def focus(self):
        self.session.activate([self.title])

    def retitle(self, title):
        self.client.send(f"title {self.name} {escaped(title)}")
        self.title = title

    def close(self):
        self.client.send(f"close {self.name}")


class GtkApp:
    def __init__(self, session, app_id, native):
        self.session = session
        if native:
            command = ["env", "GDK_BACKEND=wayland", "/usr/bin/python3", session.gtk_client]
        else:
            session.use_xwayland()
            command = [session.client]
        self.client = TestClient(command, session.env, app_id)
        session.ends.append(self.client.end)

    def window(self, title):
        return GtkWindow(self, title)


class BusSession(RootSession):
    """What KWin and GNOME Shell sessions share: a helper script writes the state file, the
    probe runs as root, and the session ends with its compositor and bus."""
    has_pids = True
    compositor_pid = None  # the state file's key of the compositor's pid

    def __init__(self, script, client, *options):
        self.script, self.client = script, client
        self.gtk_client = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                       "gtk_test_client.py")
        self.state_file = tempfile.mktemp(prefix=f"orvel-{self.name}-state-")
        subprocess.run([script, "start", self.state_file, *options], check=True)
        self.env = dict(os.environ)
        for name in ("SWAYSOCK", "I3SOCK", "DISPLAY", "XAUTHORITY"):
            self.env.pop(name, None)
        self.pids = read_state(self.state_file, self.env)
        self.ends = []

    def use_xwayland(self):
        """Puts XWayland's display in the session's environment."""

    def app(self, app_id, native=True):
        return GtkApp(self, app_id, native)

    def browser_options(self, home):
        return {"launcher": ["env", f"HOME={home}", "MOZ_ENABLE_WAYLAND=1"], "owner": None}

    def focus_title(self, title):
        wait_until(lambda: self.has_window(title), f"a window titled {title!r}", timeout=30)
        self.activate([title])

    def gtk_dialog(self, title):
        env = dict(self.env, GTK_A11Y="atspi", NO_AT_BRIDGE="0", GDK_BACKEND="wayland")
        dialog = spawn(["zenity", "--question", f"--title={title}", "--text=Fokussiert?"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.ends.append(lambda: end(dialog))
        self.focus_title(title)

    def switch_rapidly(self, windows, count):
        self.activate([windows[i % len(windows)].title for i in range(count)])

    def end_windows(self):
        while self.ends:
            self.ends.pop()()
        wait_until(lambda: self.window_count() == 0, "no windows left")

    def go_away(self):
        # A session ends with its bus: the compositor and the bus go together.
        for key in (self.compositor_pid, "BUS_PID"):
            try:
                os.kill(int(self.pids[key]), signal.SIGKILL)
            except ProcessLookupError:
                pass

    def stop(self):
        for end_one in reversed(self.ends):
            end_one()
        self.ends = []
        subprocess.run([self.script, "stop", self.state_file], check=False)


class KWinSession(BusSession):
    """kwin_wayland --virtual; the probe finds it through WAYLAND_DISPLAY and the bus."""
    name = "kwin"
    gone_message = "orvel-probe: Verbindung zu KWin verloren\n"
    compositor_pid = "KWIN_PID"

    def __init__(self, script, client):
        super().__init__(script, client)
        self.scripts = itertools.count()

    def use_xwayland(self):
        pass  # KWin tells its XWayland display in the state file

    def restart(self):
        """KWin ends and starts again on the same bus: its windows go with it."""
        subprocess.run([self.script, "restart", self.state_file], check=True)
        self.pids = read_state(self.state_file, self.env)
        while self.ends:
            self.ends.pop()()

    def call(self, path, interface, method, *args):
        result = subprocess.run(["gdbus", "call", "--session", "-d", "org.kde.KWin", "-o", path,
                                 "-m", f"{interface}.{method}", *args], env=self.env,
                                capture_output=True, text=True, timeout=10)
        return result.stdout.strip() if result.returncode == 0 else None

    def script_loaded(self, name):
        return self.call("/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded",
                         name) == "(true,)"

    def run_script(self, text):
        """Runs a one-shot script in KWin and unloads it."""
        number = next(self.scripts)
        path = os.path.join(self.env["XDG_RUNTIME_DIR"], f"test-{number}.js")
        with open(path, "w") as handle:
            handle.write(text)
        name = f"orvel-test-{number}"
        loaded = self.call("/Scripting", "org.kde.kwin.Scripting", "loadScript", path, name)
        script_id = loaded.strip("(),") if loaded else "-1"
        assert script_id.isdigit(), f"KWin did not load a test script: {loaded}"
        # The script's object is /ID in KWin 5 and /Scripting/ScriptID in KWin 6; both may give
        # the number of another loaded script: start() runs ours anyway.
        if self.call(f"/{script_id}", "org.kde.kwin.Script", "run") is None:
            self.call(f"/Scripting/Script{script_id}", "org.kde.kwin.Script", "run")
        self.call("/Scripting", "org.kde.kwin.Scripting", "start")
        self.call("/Scripting", "org.kde.kwin.Scripting", "unloadScript", name)

    # Plasma 6 renamed the clients windows and made virtual desktops objects; the tests' scripts
    # speak both through these.
    SCRIPT_PRELUDE = """
        var plasma6 = typeof workspace.windowList === "function";
        function windows() { return plasma6 ? workspace.windowList() : workspace.clientList(); }
        function activeWindow() { return plasma6 ? workspace.activeWindow : workspace.activeClient; }
        function activate(w) { if (plasma6) workspace.activeWindow = w; else workspace.activeClient = w; }
    """

    def ask(self, expression):
        """The value of a script expression, as the script prints it to KWin's log."""
        marker = f"orvel-answer-{next(self.scripts)}:"
        self.run_script(self.SCRIPT_PRELUDE +
                        f"print({json.dumps(marker)} + JSON.stringify({expression}));")

        def answered():
            for line in read_text(self.pids["KWIN_LOG"]).splitlines():
                if marker in line:
                    return [json.loads(line.partition(marker)[2])]
            return None
        return wait_until(answered, "KWin's answer")[0]

    def has_window(self, title):
        return self.ask(f"windows().some(c => c.caption === {json.dumps(title)})")

    def window_count(self):
        return self.ask("windows().length")

    def activate(self, titles):
        """Activates the windows of these titles, one after the other, in one script."""
        self.run_script(self.SCRIPT_PRELUDE + f"""
            var byTitle = {{}};
            windows().forEach(c => byTitle[c.caption] = c);
            {json.dumps(titles)}.forEach(t => {{ if (byTitle[t]) activate(byTitle[t]); }});
        """)

    def show_empty_workspace(self, empty=True):
        self.run_script(self.SCRIPT_PRELUDE + f"""
            if (plasma6) {{
                if (workspace.desktops.length < 2) workspace.createDesktop(1, "Leer");
                workspace.currentDesktop = workspace.desktops[{1 if empty else 0}];
            }} else {{
                workspace.desktops = 2;
                workspace.currentDesktop = {2 if empty else 1};
            }}
        """)

    def user_input(self):
        """The pointer moves by a pixel through KDE's fake-input protocol (the test's KWin lets
        any client use it)."""
        subprocess.run([POINTER_NUDGE], env=self.env, check=True, timeout=10)

    def focused_title(self):
        return self.ask("activeWindow() ? activeWindow().caption : null")


class GnomeSession(BusSession):
    """gnome-shell --headless in a home of its own; the probe's extension is installed and
    enabled before the Shell starts, beside the tests' driver extension."""
    name = "gnome"
    gone_message = "orvel-probe: Verbindung zu GNOME Shell verloren\n"
    compositor_pid = "SHELL_PID"

    def __init__(self, script, client, *options):
        super().__init__(script, client, "--with-test-driver", *options)

    def driver(self, method, *args):
        result = subprocess.run(["gdbus", "call", "--session", "-d", "org.gnome.Shell", "-o",
                                 "/org/orvel/TestDriver", "-m", f"org.orvel.TestDriver.{method}",
                                 *args], env=self.env, capture_output=True, text=True,
                                timeout=10)
        assert result.returncode == 0, result.stderr
        return result.stdout.strip()

    def state(self):
        return json.loads(ast.literal_eval(self.driver("State"))[0])  # ('{...}',)

    def use_xwayland(self):
        state = self.state()
        self.env["DISPLAY"] = state["display"]
        if state["xauthority"]:
            self.env["XAUTHORITY"] = state["xauthority"]

    def has_window(self, title):
        return title in self.state()["titles"]

    def window_count(self):
        return len(self.state()["titles"])

    def activate(self, titles):
        """Activates the windows one after the other; waits until the last has the focus, which
        the Shell may still hand to a window that is only now being mapped."""
        def focused():
            self.driver("ActivateAll", json.dumps(titles))
            return self.state()["focused"] == titles[-1]
        wait_until(focused, f"the focus on {titles[-1]!r}")

    def show_empty_workspace(self, empty=True):
        self.driver("ShowWorkspace", "1" if empty else "0")

    def user_input(self):
        self.driver("MovePointer")

    def focused_title(self):
        return self.state()["focused"]

# Windows under Wine 10: Xvfb, a persistent Wine server, the test window program

class WineWindow:
    def __init__(self, app, title):
        self.session, self.app = app.session, app
        self.name = str(next(app.client.names))
        self.hwnd = app.client.send(f"window {self.name} {escaped(title)}")[2]
        # Wine brings a new window to the front by itself, asynchronously: wait for it, so that
        # it does not take the focus from a window focused after it.
        wait_until(lambda: self.session.foreground()[0] == self.hwnd, f"window {title} shown")

    def focus(self):
        answer = self.session.control(f"focus {self.hwnd}")
        if answer[0] != "focused":
            raise AssertionError(f"SetForegroundWindow did not bring {self.hwnd} to the front")

    def retitle(self, title):
        self.app.client.send(f"title {self.name} {escaped(title)}")

    def close(self):
        self.app.client.send(f"close {self.name}")


class WineApp:
    """One process of the test window program, copied to APP_ID.exe: its executable's path is
    the application's identity, and without version information its name is APP_ID."""

    def __init__(self, session, app_id):
        self.session = session
        program = os.path.join(session.apps, app_id + ".exe")
        if not os.path.exists(program):
            shutil.copy(session.client, program)
        self.client = TestClient([session.script, "exec", session.state], session.env, program)
        session.ends.append(self.client.end)

    def window(self, title):
        return WineWindow(self, title)


def build_folder(path):
    """The build folder a built program lies in (the probe and the test programs share it)."""
    folder = os.path.dirname(os.path.abspath(path))
    while not os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        if folder == os.path.dirname(folder):
            raise AssertionError(f"{path} is not in a build folder")
        folder = os.path.dirname(folder)
    return folder


class WineSession(RootSession):
    name = "wine"
    has_pids = True
    # A Windows desktop does not go away under a running program: the session's end ends them.
    gone_message = None

    def __init__(self, script, client):
        client = os.path.abspath(client)
        self.script, self.client = script, client
        self.env = dict(os.environ)
        # Inside the build folder: the session binds it into Wine's root at the same path.
        self.apps = tempfile.mkdtemp(prefix="wine-apps-", dir=os.path.dirname(client))
        self.state = tempfile.mktemp(prefix="orvel-wine-")
        subprocess.run([script, "start", self.state, build_folder(client)], check=True)
        self.controller = TestClient([script, "exec", self.state, client], self.env,
                                     "--controller")
        self.ends = []

    def control(self, command):
        return self.controller.send(command)

    def foreground(self):
        """The foreground window's handle and title, as the controller sees them."""
        answer = self.controller.send("foreground")
        return answer[1], " ".join(answer[2:])

    def probe_command(self, probe, *flags):
        return [self.script, "exec", self.state, probe, *flags]

    def bundle_id(self, app_id):
        """The identity the probe reports for an application: its executable's path, as Wine
        names a Unix path."""
        return "Z:" + os.path.join(self.apps, app_id + ".exe").replace("/", "\\")

    def app(self, app_id, native=True):
        return WineApp(self, app_id)

    def switch_rapidly(self, windows, count):
        self.control(f"flood {count} " + " ".join(w.hwnd for w in windows))

    def user_input(self):
        """The pointer moves by a pixel through SendInput, from the controller."""
        answer = self.control("input")
        assert answer[0] == "moved", answer

    def focused_title(self):
        handle, title = self.foreground()
        return title if handle != "0" else None

    def end_windows(self):
        while self.ends:
            self.ends.pop()()

    def stop(self):
        self.end_windows()
        self.controller.end()
        subprocess.run([self.script, "stop", self.state], check=False)
        shutil.rmtree(self.apps, ignore_errors=True)


def start(desktop, script, client):
    if desktop == "x11":
        return X11Session(script, client)
    if desktop == "kwin":
        return KWinSession(script, client)
    if desktop == "gnome":
        return GnomeSession(script, client)
    if desktop == "gnome-without-extension":
        return GnomeSession(script, client, "--without-extension")
    if desktop == "wine":
        return WineSession(script, client)
    return SwaySession(script, client, desktop)
