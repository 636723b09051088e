// Loaded into KWin by one probe process: reports the active window, and caption changes of
// that window, to that probe's bus name only, one JSON string per call. Written for KWin 5.27
// and Plasma 6, whose API renamed the client calls; the probe fills in its bus name.
(function () {
    "use strict";
    var service = "__PROBE_SERVICE__";
    var path = "/org/orvel/Probe";
    var iface = "org.orvel.Probe";

    var activated = workspace.windowActivated || workspace.clientActivated;
    var removed = workspace.windowRemoved || workspace.clientRemoved;

    function activeWindow() {
        var active = workspace.activeWindow !== undefined ? workspace.activeWindow
                                                          : workspace.activeClient;
        return active || null;
    }

    // Wrapper objects of one window differ between calls: its id tells them apart.
    function idOf(window) {
        return window ? String(window.internalId) : "";
    }

    function describe(window) {
        if (!window) {
            return { window: null };
        }
        return {
            window: {
                id: idOf(window),
                app: String(window.desktopFileName || window.resourceClass || ""),
                caption: String(window.caption || ""),
                pid: Number(window.pid) || 0
            }
        };
    }

    var lastSent = null;
    function send(window) {
        var text = JSON.stringify(describe(window));
        if (text === lastSent) {
            return;
        }
        lastSent = text;
        callDBus(service, path, iface, "Report", text);
    }

    var followed = null;
    function onCaption() {
        send(followed);
    }
    function follow(window) {
        if (followed) {
            try {
                followed.captionChanged.disconnect(onCaption);
            } catch (gone) {
                // the window was destroyed with its signal
            }
        }
        followed = window;
        if (followed) {
            followed.captionChanged.connect(onCaption);
        }
    }

    // KWin deactivates (a null activation) before each real activation, and the last of a
    // burst of activations may come without a signal: the state is read again once things
    // have settled, which is also how "nothing active" gets through.
    var settle = new QTimer();
    settle.singleShot = true;
    settle.interval = 150;
    function settled() {
        var window = activeWindow();
        if (idOf(window) !== idOf(followed)) {
            follow(window);
        }
        send(window);
    }
    settle.timeout.connect(settled);

    activated.connect(function (window) {
        settle.start();
        if (window) {
            follow(window);
            send(window);
        }
    });
    removed.connect(function (window) {
        if (window && idOf(window) === idOf(followed)) {
            follow(null);
            settle.start();
        }
    });
    settled();
})();
