import QtQuick

// Times the one-after-another entrances of a page. The page starts it when its content is first
// laid out; items built in that layout play their entrance, items built afterwards (scrolled into
// view, or a list that changed) appear at once. One clock per page keeps delegates free of
// animation objects of their own.
QtObject {
    id: clock

    // Milliseconds since start().
    property real time: 0
    // Still within the first layout: items built now play their entrance.
    property bool open: true
    property int length: 3000
    property bool started: false

    property NumberAnimation animation: NumberAnimation {
        target: clock
        property: "time"
        from: 0
        to: clock.length
        duration: clock.length
    }

    // The delay of item n of a list whose entrance lasts `duration`: n sixths of it, whole ms.
    function stagger(n, duration) {
        return n * Math.floor(duration / 6);
    }

    // An item's eased progress (0..1) at `now`; `now` is passed so that bindings follow time.
    function progress(now, delay, duration) {
        const t = Math.max(0, Math.min(1, (now - delay) / duration));
        return ease(t);
    }

    // The "ease" curve, cubic-bezier(0.25, 0.1, 0.25, 1).
    function ease(x) {
        if (x <= 0)
            return 0;
        if (x >= 1)
            return 1;
        let s = x;
        for (let i = 0; i < 6; ++i) {
            const bx = 3 * (1 - s) * (1 - s) * s * 0.25 + 3 * (1 - s) * s * s * 0.25 + s * s * s;
            const dx = 3 * (1 - s) * (1 - s) * 0.25 + 6 * (1 - s) * s * (0.25 - 0.25) + 3 * s * s * (1 - 0.25);
            if (Math.abs(dx) < 1e-6)
                break;
            s = Math.max(0, Math.min(1, s - (bx - x) / dx));
        }
        return 3 * (1 - s) * (1 - s) * s * 0.1 + 3 * (1 - s) * s * s * 1 + s * s * s;
    }

    // Called when the content appears; the gate closes after the first frame that shows it.
    function start(window) {
        if (started)
            return;
        started = true;
        animation.start();
        if (window) {
            const close = () => {
                window.frameSwapped.disconnect(close);
                if (clock)
                    clock.open = false;
            };
            window.frameSwapped.connect(close);
        } else {
            Qt.callLater(() => {
                if (clock)
                    clock.open = false;
            });
        }
    }
}
