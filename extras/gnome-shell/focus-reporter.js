// The logic of the orvel-probe Shell extension, shared by its two forms (GNOME 43-44 and 45
// and later): the installer puts it between the form's own head and tail in extension.js.
// It follows the focused window and its title and hands each change to the probes that
// subscribed, each on its own bus name only; nothing is ever broadcast.

const REPORTER_PATH = '/org/orvel/ProbeExtension';
const REPORTER_XML = `<node>
  <interface name="org.orvel.ProbeExtension">
    <method name="Subscribe"/>
    <method name="Unsubscribe"/>
  </interface>
</node>`;
// A null focus lasting less than this is a step between two windows, not "no window".
const SETTLE_MS = 150;

class FocusReporter {
    constructor(Gio, GLib, display) {
        this._Gio = Gio;
        this._GLib = GLib;
        this._display = display;
        this._subscribers = new Map(); // unique name -> name watch id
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
        for (const watch of this._subscribers.values())
            this._Gio.bus_unwatch_name(watch);
        this._subscribers.clear();
        this._exported.unexport();
        this._exported = null;
    }

    // D-Bus: the caller's unique name gets every change from now on, the current state first.
    SubscribeAsync(params, invocation) {
        const sender = invocation.get_sender();
        if (!this._subscribers.has(sender)) {
            const watch = this._Gio.bus_watch_name_on_connection(this._Gio.DBus.session, sender,
                this._Gio.BusNameWatcherFlags.NONE, null, () => this._drop(sender));
            this._subscribers.set(sender, watch);
        }
        invocation.return_value(null);
        this._sendTo(sender, this._describe(this._window));
    }

    UnsubscribeAsync(params, invocation) {
        this._drop(invocation.get_sender());
        invocation.return_value(null);
    }

    _drop(sender) {
        const watch = this._subscribers.get(sender);
        if (watch !== undefined) {
            this._Gio.bus_unwatch_name(watch);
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
            this._sendTo(sender, text);
    }

    _sendTo(sender, text) {
        this._Gio.DBus.session.call(sender, '/org/orvel/Probe', 'org.orvel.Probe', 'Report',
            new this._GLib.Variant('(s)', [text]), null, this._Gio.DBusCallFlags.NO_AUTO_START,
            -1, null, null);
    }
}
