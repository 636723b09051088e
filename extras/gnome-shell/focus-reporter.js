// The logic of the orvel-probe Shell extension, shared by its two forms (GNOME 43-44 and 45
// and later): the installer puts it between the form's own head and tail in extension.js.
// It follows the focused window and its title and hands each change to the probes that
// subscribed, each on its own bus name only; nothing is ever broadcast.
//
// Only orvel-probe may subscribe (the bus daemon names the caller's process, whose executable
// must be named orvel-probe), and only a few at a time, in places kept per program (placeFor):
// copies of the probe elsewhere cannot take the installed probe's places. Window titles are
// for the probe, whose rules keep private windows unnamed; a window the Shell can tell is
// private goes out without its title. A report is a signal addressed to the subscriber: the
// Shell never waits for an answer nor keeps a call open. A subscriber takes each report with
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
const SUBSCRIBER_PROGRAM = 'orvel-probe';
// Places: each program (an executable's full path) holds at most PLACES_PER_PROGRAM; installed
// programs hold at most PLACES_PER_KIND together, and so do all others. A subscriber that has
// left a report untaken for STALE_MS may lose its place to a newcomer.
const PLACES_PER_PROGRAM = 4;
const PLACES_PER_KIND = 8;
const STALE_MS = 5000;

// Private windows the Shell can tell by their title, as the probe tells them: the Gecko family
// ends a private window's title with its marker. The same as the probe's catalogue
// (Sources/ProbeCore/AccessibleBrowsers), which Tests/e2e/gnome_extension_rules.js compares.
const PRIVATE_TITLE_MARKS = [
    {
        marker: 'Private Browsing',
        apps: ['firefox', 'Firefox', 'org.mozilla.firefox', 'firefox-esr', 'Firefox-esr',
            'librewolf', 'LibreWolf', 'io.gitlab.librewolf-community', 'Librewolf'],
    },
];

function privateByTitle(app, title) {
    return PRIVATE_TITLE_MARKS.some(mark => mark.apps.includes(app) && title.endsWith(mark.marker));
}

// Where a newcomer of the program ({path, installed}) may subscribe among those that hold places
// (an iterable of [name, {program, waitingSince}]): {evict: null} when a place is free,
// {evict: name} when it takes the place of the subscriber that has waited longest (at least
// STALE_MS) among those of its program, or of its kind when that is full; null when it may not.
function placeFor(held, program, now) {
    const holders = [...held];
    const ofProgram = holders.filter(([, s]) => s.program.installed === program.installed &&
        s.program.path === program.path);
    const ofKind = holders.filter(([, s]) => s.program.installed === program.installed);
    let full = null;
    if (ofProgram.length >= PLACES_PER_PROGRAM)
        full = ofProgram;
    else if (ofKind.length >= PLACES_PER_KIND)
        full = ofKind;
    if (!full)
        return {evict: null};
    const stale = full.filter(([, s]) => s.waitingSince !== null && now - s.waitingSince >= STALE_MS);
    if (stale.length === 0)
        return null;
    stale.sort((a, b) => a[1].waitingSince - b[1].waitingSince);
    return {evict: stale[0][0]};
}

// The mounts on the way to the path, from the text of /proc/self/mountinfo: {point, options} of
// each mount point at or above it (those hidden under a later mount too), from the outermost
// in (of equals, in their order).
function mountsAbove(mountinfo, path) {
    const found = [];
    for (const line of mountinfo.split('\n')) {
        const fields = line.split(' ');
        if (fields.length < 6)
            continue;
        const point = fields[4].replace(/\\([0-7]{3})/g, (_, octal) =>
            String.fromCharCode(parseInt(octal, 8)));
        if (point === '/' || path === point || path.startsWith(`${point}/`))
            found.push({point, options: fields[5]});
    }
    return found.sort((a, b) => a.point.length - b.point.length);
}


class FocusReporter {
    constructor(Gio, GLib, display) {
        this._Gio = Gio;
        this._GLib = GLib;
        this._display = display;
        // unique name -> {watch, program, waiting: a report not yet taken, waitingSince: when it
        // went out (ms), behind: a newer state since}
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
    // once the bus daemon has named its process, that process runs orvel-probe and a place is
    // free for its program.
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
                const program = this._program(connection, result);
                if (program === null) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                        'only orvel-probe subscribes');
                    return;
                }
                if (!this._exported) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.LimitsExceeded',
                        'the extension is off');
                    return;
                }
                if (!this._subscribers.has(sender)) {
                    const place = placeFor(this._subscribers, program, this._now());
                    if (place === null) {
                        invocation.return_dbus_error('org.freedesktop.DBus.Error.LimitsExceeded',
                            `no place left for ${program.path}`);
                        return;
                    }
                    if (place.evict !== null)
                        this._evict(place.evict);
                    this._add(sender, program);
                }
                invocation.return_value(null);
                this._sendTo(sender);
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
            subscriber.waitingSince = null;
            if (subscriber.behind)
                this._sendTo(invocation.get_sender());
        }
        invocation.return_value(null); // not sent when the caller expects no answer
    }

    _now() {
        return this._GLib.get_monotonic_time() / 1000;
    }

    // The program of the process the bus daemon named, when its executable is named
    // orvel-probe: {path, installed}; null otherwise or when unknown.
    _program(connection, result) {
        try {
            const [pid] = connection.call_finish(result).deepUnpack();
            const link = this._GLib.file_read_link(`/proc/${pid}/exe`);
            const deleted = link.endsWith(' (deleted)');
            const path = deleted ? link.slice(0, -' (deleted)'.length) : link;
            if (this._GLib.path_get_basename(path) !== SUBSCRIBER_PROGRAM)
                return null;
            // Only in the Shell's own mount namespace does the path name the file that runs.
            const here = this._GLib.file_read_link(`/proc/${pid}/ns/mnt`) ===
                this._GLib.file_read_link('/proc/self/ns/mnt');
            return {path, installed: !deleted && here && this._installed(path)};
        } catch (e) {
            return null;
        }
    }

    // Whether no process of the Shell's user can have put the file there: it and every folder
    // above it belong to another user (root, a package's) and nobody else may write them, on
    // file systems mounted without nosuid (what a user may mount, FUSE or a disk image through
    // udisks, is mounted nosuid). The mounts first, so that no folder at or below a mount of
    // the user's is looked at: its FUSE daemon answers for it, and might never answer the
    // Shell. Then from the root down, so that nothing below a folder this user controls is.
    _installed(path) {
        const [, contents] = this._GLib.file_get_contents('/proc/self/mountinfo');
        const mounts = mountsAbove(new TextDecoder().decode(contents), path);
        if (mounts.length === 0 || mounts.some(mount => mount.options.split(',').includes('nosuid')))
            return false;
        const user = new this._Gio.Credentials().get_unix_user();
        const parts = path.split('/').filter(part => part.length > 0);
        for (let depth = 0; depth <= parts.length; depth++) {
            const file = this._Gio.File.new_for_path(`/${parts.slice(0, depth).join('/')}`);
            const info = file.query_info('standard::type,unix::uid,unix::mode',
                this._Gio.FileQueryInfoFlags.NOFOLLOW_SYMLINKS, null);
            if (info.get_file_type() === this._Gio.FileType.SYMBOLIC_LINK ||
                info.get_attribute_uint32('unix::uid') === user ||
                (info.get_attribute_uint32('unix::mode') & 0o022) !== 0)
                return false;
        }
        return true;
    }

    _add(sender, program) {
        const watch = this._Gio.bus_watch_name_on_connection(this._Gio.DBus.session, sender,
            this._Gio.BusNameWatcherFlags.NONE, null, () => this._drop(sender));
        this._subscribers.set(sender, {
            watch, program, waiting: false, waitingSince: null, behind: false,
        });
    }

    _drop(sender) {
        const subscriber = this._subscribers.get(sender);
        if (subscriber !== undefined) {
            this._Gio.bus_unwatch_name(subscriber.watch);
            this._subscribers.delete(sender);
        }
    }

    // A stale subscriber gives its place up: it is told, so that it may ask again once it reads.
    _evict(sender) {
        this._drop(sender);
        try {
            this._Gio.DBus.session.emit_signal(sender, '/org/orvel/Probe', 'org.orvel.Probe',
                'Dropped', null);
        } catch (e) {
            // gone from the bus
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

    // A private window goes out without its title, marked private: whoever subscribed learns
    // no more of it than the probe writes.
    _describe(window) {
        if (!window)
            return JSON.stringify({window: null});
        const app = String(window.get_gtk_application_id() || window.get_sandboxed_app_id() ||
            window.get_wm_class() || '');
        const title = String(window.get_title() || '');
        const pid = window.get_pid();
        const described = {
            id: String(window.get_id()),
            app,
            caption: title,
            pid: pid > 0 ? pid : 0,
        };
        if (privateByTitle(app, title)) {
            described.caption = '';
            described.private = true;
        }
        return JSON.stringify({window: described});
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
        subscriber.waitingSince = this._now();
        subscriber.behind = false;
        try {
            this._Gio.DBus.session.emit_signal(sender, '/org/orvel/Probe', 'org.orvel.Probe',
                'Report', new this._GLib.Variant('(s)', [this._describe(this._window)]));
        } catch (e) {
            this._drop(sender); // gone from the bus
        }
    }
}
