import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl

// A Material switch whose handle is drawn without a layer: Material's own lifts the handle with a
// shader effect, which Qt Quick's software renderer (the program's on a machine without a GPU)
// leaves out, and the handle with it. Same sizes and colours; the shadow is a soft disc under it.
Switch {
    id: control

    // No ids inside: an id under the indicator would make its deferred assignment immediate.
    indicator: Item {
        // The handle's left edge, shared by the handle, its shadow and the ripple.
        property real handleX: Math.max(0, Math.min(width - 20, control.visualPosition * width - 10))
        x: control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 38
        implicitHeight: 32
        Behavior on handleX {
            enabled: !control.pressed
            SmoothedAnimation {
                duration: 300
            }
        }

        Rectangle {
            width: parent.width
            height: 14
            radius: height / 2
            y: parent.height / 2 - height / 2
            color: control.enabled ? (control.checked ? control.Material.switchCheckedTrackColor : control.Material.switchUncheckedTrackColor) : control.Material.switchDisabledTrackColor
        }
        Rectangle {
            x: parent.handleX - 1
            y: (parent.height - 20) / 2
            width: 22
            height: 22
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.25)
        }
        Rectangle {
            x: parent.handleX
            y: (parent.height - height) / 2
            width: 20
            height: 20
            radius: width / 2
            color: control.enabled ? (control.checked ? control.Material.switchCheckedHandleColor : control.Material.switchUncheckedHandleColor) : control.Material.switchDisabledHandleColor
        }
        Ripple {
            x: parent.handleX + 10 - width / 2
            y: parent.height / 2 - height / 2
            width: 28
            height: 28
            pressed: control.pressed
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: control.checked ? control.Material.highlightedRippleColor : control.Material.rippleColor
        }
    }
}
