
function init() {
    let reporter = null;
    return {
        enable() {
            reporter = new FocusReporter(Gio, GLib, global.display);
            reporter.enable();
        },
        disable() {
            reporter.disable();
            reporter = null;
        },
    };
}
