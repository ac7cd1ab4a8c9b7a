import QtQuick
import Lumora

// The ring around the control that has the keyboard's focus: drawn in the accent just outside
// the edge of the item it is declared in, only while the keyboard is in use (see KeyboardFocus).
// Declare it inside the control (or inside the shape of it that should be ringed, naming the
// control as target); it follows the focus because each control draws its own.
Rectangle {
    id: ring

    // The focused control; by default the item the ring is declared in.
    property Item target: parent
    // The target's corner radius, so that the ring runs parallel to its edge.
    property real targetRadius: 12
    property real gap: 3

    objectName: "focusRing"
    x: -gap
    y: -gap
    width: parent ? parent.width + 2 * gap : 0
    height: parent ? parent.height + 2 * gap : 0
    z: 100
    radius: targetRadius + gap
    color: "transparent"
    border.width: 2
    border.color: AppPalette.accent
    visible: target !== null && target.activeFocus && KeyboardFocus.active
    antialiasing: true
    // The view follows the keyboard's focus.
    onVisibleChanged: {
        if (visible)
            KeyboardFocus.ensureVisible(ring.target);
    }
}
