
function init() {
    let exported = null;
    return {
        enable() {
            exported = Gio.DBusExportedObject.wrapJSObject(XML, new Driver());
            exported.export(Gio.DBus.session, '/org/orvel/TestDriver');
        },
        disable() {
            exported.unexport();
            exported = null;
        },
    };
}
