// For the end-to-end tests only, on a throwaway headless GNOME Shell: what a user's clicks and
// eyes would do, over D-Bus (GNOME Shell offers no command line for it). Assembled like the
// probe's own extension: a head and a tail of the Shell's form around this (legacy imports for
// GNOME 43-44, ES modules for 45 and later), by scripts/headless-gnome.sh.
const XML = `<node>
  <interface name="org.orvel.TestDriver">
    <method name="Activate"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
    <method name="ActivateAll"><arg type="as" direction="in"/></method>
    <method name="State"><arg type="s" direction="out"/></method>
    <method name="ShowWorkspace"><arg type="i" direction="in"/></method>
    <method name="MovePointer"/>
  </interface>
</node>`;

// Normal windows, dialogs and modal dialogs (zenity 4's dialog on GNOME 48 is one).
const SHOWN_TYPES = [0, 3, 4];

function windows() {
    return global.get_window_actors().map(actor => actor.meta_window)
        .filter(w => SHOWN_TYPES.includes(w.get_window_type()));
}

class Driver {
    Activate(title) {
        const window = windows().find(w => w.get_title() === title);
        if (!window)
            return false;
        window.activate(global.get_current_time());
        return true;
    }

    ActivateAll(titles) {
        for (const title of titles)
            this.Activate(title);
    }

    // The focused window's title (null when none), the titles of all windows, and XWayland's
    // display and its key; as ASCII, so that gdbus prints it as it is.
    State() {
        const focused = global.display.focus_window;
        return JSON.stringify({
            focused: focused ? focused.get_title() : null,
            titles: windows().map(w => w.get_title()),
            display: GLib.getenv('DISPLAY'),
            xauthority: GLib.getenv('XAUTHORITY'),
        }).replace(/[\u007f-\uffff]/g, c => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
    }

    // A user's input: the pointer moves by a pixel, through a virtual device of the seat.
    MovePointer() {
        if (!this._pointer) {
            const backend = global.stage.context?.get_backend?.() ?? Clutter.get_default_backend();
            this._pointer = backend.get_default_seat().create_virtual_device(
                Clutter.InputDeviceType.POINTER_DEVICE);
        }
        this._pointer.notify_relative_motion(GLib.get_monotonic_time(), 1, 1);
    }

    ShowWorkspace(index) {
        const manager = global.workspace_manager;
        while (manager.get_n_workspaces() <= index)
            manager.append_new_workspace(false, global.get_current_time());
        manager.get_workspace_by_index(index).activate(global.get_current_time());
    }
}
