
export default class OrvelTestDriver extends Extension {
    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(XML, new Driver());
        this._exported.export(Gio.DBus.session, '/org/orvel/TestDriver');
    }

    disable() {
        this._exported.unexport();
        this._exported = null;
    }
}
