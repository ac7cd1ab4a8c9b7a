import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumora

// The program's button: corner radius 12, 24 by 12 of inner spacing, label 16 weight 600.
// Filled by default; `flat` draws only the label (a tint on hover), `outlined` a border in the
// colour. The label on a filled button is white or dark, whichever reads on the fill.
Button {
    id: control

    property color color: AppPalette.primary
    property bool outlined: false
    property string iconName
    readonly property bool filled: !flat && !outlined
    readonly property color labelColor: filled ? AppPalette.readableOn(color) : color

    leftPadding: 24
    rightPadding: 24
    topPadding: 12
    bottomPadding: 12
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    spacing: 8
    font.pixelSize: 16
    font.weight: Font.DemiBold
    hoverEnabled: true
    // Space presses a button already; Enter does too, as in a form.
    Keys.onReturnPressed: {
        if (control.enabled)
            control.clicked();
    }
    Keys.onEnterPressed: {
        if (control.enabled)
            control.clicked();
    }

    // Qt Quick Controls name a button after a text it was given before accessibility was on
    // only; a text written once in the page would leave it unnamed.
    Accessible.name: control.text

    FocusRing {}

    contentItem: Item {
        implicitWidth: labelRow.implicitWidth
        implicitHeight: labelRow.implicitHeight
        Row {
            id: labelRow
            anchors.centerIn: parent
            spacing: control.spacing
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconName.length > 0
                name: control.iconName
                size: 18
                color: control.labelColor
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: control.labelColor
                elide: Text.ElideRight
            }
        }
    }

    background: Rectangle {
        implicitHeight: 44
        implicitWidth: 64
        radius: 12
        opacity: control.enabled ? 1 : 0.45
        color: control.filled ? (control.down ? Qt.darker(control.color, 1.15) : control.hovered ? Qt.lighter(control.color, 1.08) : control.color) : AppPalette.withAlpha(control.color, control.down ? 0.2 : control.hovered ? 0.1 : 0)
        border.width: control.outlined ? 1 : 0
        border.color: control.color
        Behavior on color {
            ColorAnimation {
                duration: 120
            }
        }
    }
}
