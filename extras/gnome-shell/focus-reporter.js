// The logic of the orvel-probe Shell extension, shared by its two forms (GNOME 43-44 and 45
// and later): the installer puts it between the form's own head and tail in extension.js.
// It follows the focused window and its title and hands each change to the probes that
// subscribed, each on its own bus name only; nothing is ever broadcast.
//
// Only orvel-probe may subscribe (the bus daemon names the caller's process, whose executable
// must be orvel-probe), and only a few at a time: window titles are for the probe, whose rules
// keep private windows unnamed. A report is a signal addressed to the subscriber: the Shell
// never waits for an answer nor keeps a call open. A subscriber takes each report with
// Received (no answer expected); one that has not taken its last report gets no further one,
// only the newest state once it catches up, so a stalled subscriber costs the bus one report.

const REPORTER_PATH = '/org/orvel/ProbeExtension';
const REPORTER_XML = `<node>
  <interface name="org.orvel.ProbeExtension">
    <method name="Subscribe"/>
    <method name="Unsubscribe"/>
    <method name="Received"/>
  </interface>
</node>`;
// A null focus lasting less than this is a step between two windows, not "no window".
const SETTLE_MS = 150;
const MAX_SUBSCRIBERS = 8;
const SUBSCRIBER_PROGRAM = 'orvel-probe';

class FocusReporter {
    constructor(Gio, GLib, display) {
        this._Gio = Gio;
        this._GLib = GLib;
        this._display = display;
        // unique name -> {watch, waiting: a report not yet taken, behind: a newer state since}
        this._subscribers = new Map();
        this._window = null;
        this._titleHandler = 0;
        this._focusHandler = 0;
        this._settle = 0;
        this._lastSent = null;
    }

    enable() {
        this._exported = this._Gio.DBusExportedObject.wrapJSObject(REPORTER_XML, this);
        this._exported.export(this._Gio.DBus.session, REPORTER_PATH);
        this._focusHandler = this._display.connect('notify::focus-window', () => this._focused());
        this._follow(this._display.focus_window);
    }

    disable() {
        this._display.disconnect(this._focusHandler);
        this._focusHandler = 0;
        this._follow(null);
        if (this._settle) {
            this._GLib.source_remove(this._settle);
            this._settle = 0;
        }
        for (const subscriber of this._subscribers.values())
            this._Gio.bus_unwatch_name(subscriber.watch);
        this._subscribers.clear();
        this._exported.unexport();
        this._exported = null;
    }

    // D-Bus: the caller's unique name gets every change from now on, the current state first,
    // once the bus daemon has named its process and that process is orvel-probe.
    SubscribeAsync(params, invocation) {
        const sender = invocation.get_sender();
        if (this._subscribers.has(sender)) {
            invocation.return_value(null);
            this._sendTo(sender);
            return;
        }
        this._Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'GetConnectionUnixProcessID',
            new this._GLib.Variant('(s)', [sender]), new this._GLib.VariantType('(u)'),
            this._Gio.DBusCallFlags.NONE, 1000, null, (connection, result) => {
                if (this._program(connection, result) !== SUBSCRIBER_PROGRAM) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                        'only orvel-probe subscribes');
                } else if (!this._exported || this._subscribers.size >= MAX_SUBSCRIBERS) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.LimitsExceeded',
                        'too many subscribers');
                } else {
                    this._add(sender);
                    invocation.return_value(null);
                    this._sendTo(sender);
                }
            });
    }

    UnsubscribeAsync(params, invocation) {
        this._drop(invocation.get_sender());
        invocation.return_value(null);
    }

    // D-Bus, no answer expected: the subscriber took its last report.
    ReceivedAsync(params, invocation) {
        const subscriber = this._subscribers.get(invocation.get_sender());
        if (subscriber) {
            subscriber.waiting = false;
            if (subscriber.behind)
                this._sendTo(invocation.get_sender());
        }
        invocation.return_value(null); // not sent when the caller expects no answer
    }

    // The file name of the executable of the process the bus daemon named; null when unknown.
    _program(connection, result) {
        try {
            const [pid] = connection.call_finish(result).deepUnpack();
            const path = this._GLib.file_read_link(`/proc/${pid}/exe`).replace(/ \(deleted\)$/, '');
            return this._GLib.path_get_basename(path);
        } catch (e) {
            return null;
        }
    }

    _add(sender) {
        const watch = this._Gio.bus_watch_name_on_connection(this._Gio.DBus.session, sender,
            this._Gio.BusNameWatcherFlags.NONE, null, () => this._drop(sender));
        this._subscribers.set(sender, {watch, waiting: false, behind: false});
    }

    _drop(sender) {
        const subscriber = this._subscribers.get(sender);
        if (subscriber !== undefined) {
            this._Gio.bus_unwatch_name(subscriber.watch);
            this._subscribers.delete(sender);
        }
    }

    _focused() {
        const window = this._display.focus_window;
        if (window) {
            this._follow(window);
            this._send();
            return;
        }
        if (!this._settle) {
            this._settle = this._GLib.timeout_add(this._GLib.PRIORITY_DEFAULT, SETTLE_MS, () => {
                this._settle = 0;
                this._follow(this._display.focus_window);
                this._send();
                return this._GLib.SOURCE_REMOVE;
            });
        }
    }

    _follow(window) {
        if (this._window === window)
            return;
        if (this._window && this._titleHandler)
            this._window.disconnect(this._titleHandler);
        this._titleHandler = 0;
        this._window = window;
        if (window)
            this._titleHandler = window.connect('notify::title', () => this._send());
    }

    _describe(window) {
        if (!window)
            return JSON.stringify({window: null});
        const app = window.get_gtk_application_id() || window.get_sandboxed_app_id() ||
            window.get_wm_class() || '';
        const pid = window.get_pid();
        return JSON.stringify({
            window: {
                id: String(window.get_id()),
                app: String(app),
                caption: String(window.get_title() || ''),
                pid: pid > 0 ? pid : 0,
            },
        });
    }

    // The Shell tells a title twice, unchanged, on activation: only a change goes out.
    _send() {
        const text = this._describe(this._window);
        if (text === this._lastSent)
            return;
        this._lastSent = text;
        for (const sender of this._subscribers.keys())
            this._sendTo(sender);
    }

    // The current state, as a signal to the subscriber alone; held back while it has not
    // taken the last one.
    _sendTo(sender) {
        const subscriber = this._subscribers.get(sender);
        if (!subscriber)
            return;
        if (subscriber.waiting) {
            subscriber.behind = true;
            return;
        }
        subscriber.waiting = true;
        subscriber.behind = false;
        try {
            this._Gio.DBus.session.emit_signal(sender, '/org/orvel/Probe', 'org.orvel.Probe',
                'Report', new this._GLib.Variant('(s)', [this._describe(this._window)]));
        } catch (e) {
            this._drop(sender); // gone from the bus
        }
    }
}
