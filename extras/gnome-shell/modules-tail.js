
export default class OrvelProbeExtension extends Extension {
    enable() {
        this._reporter = new FocusReporter(Gio, GLib, global.display);
        this._reporter.enable();
    }

    disable() {
        this._reporter.disable();
        this._reporter = null;
    }
}
