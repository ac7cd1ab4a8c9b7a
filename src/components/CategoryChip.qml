import QtQuick
import QtQuick.Controls
import Lumora

// A pill with a category's icon and name: filled in the category colour when selected, tinted
// otherwise. A press shrinks it briefly; `tapped` follows the release.
Item {
    id: chip

    property gameCategory category
    property bool isSelected: false
    readonly property color tint: category.color
    // The name in the category's colour where it reads (4.5 to 1); the darker colours (strategy,
    // puzzle, simulation, casual) are lightened halfway to white. On the filled pill: white or
    // dark, whichever reads on the colour.
    readonly property color ink: AppPalette.contrast(tint, AppPalette.surface) >= 4.5 ? tint : Qt.tint(tint, Qt.rgba(1, 1, 1, 0.5))
    readonly property color filledInk: AppPalette.readableOn(tint)

    signal tapped

    implicitWidth: row.implicitWidth + 32
    implicitHeight: 40
    scale: area.pressed ? 0.94 : 1.0
    // From the keyboard: a Tab stop; Enter or Space chooses it, the arrows go along the row.
    activeFocusOnTab: true
    Keys.onReturnPressed: chip.tapped()
    Keys.onEnterPressed: chip.tapped()
    Keys.onSpacePressed: chip.tapped()
    Keys.onLeftPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(chip, false)
    Keys.onRightPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(chip, true)
    // One of a row of choices: a radio button as a screen reader knows it.
    Accessible.role: Accessible.RadioButton
    Accessible.name: chip.category.name
    Accessible.checkable: true
    Accessible.checked: chip.isSelected
    Accessible.focusable: true
    Accessible.onPressAction: chip.tapped()
    Accessible.onToggleAction: chip.tapped()

    Behavior on scale {
        NumberAnimation {
            duration: 120
            easing.type: Easing.OutQuad
        }
    }

    // A soft glow under the selected chip.
    Rectangle {
        anchors.fill: face
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        radius: face.radius
        color: Qt.rgba(chip.tint.r, chip.tint.g, chip.tint.b, 0.3)
        opacity: chip.isSelected ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation {
                duration: 300
            }
        }
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 25
        color: chip.isSelected ? chip.tint : Qt.rgba(chip.tint.r, chip.tint.g, chip.tint.b, 0.1)
        border.width: 1
        border.color: chip.isSelected ? chip.tint : Qt.rgba(chip.tint.r, chip.tint.g, chip.tint.b, 0.3)
        Behavior on color {
            ColorAnimation {
                duration: 300
            }
        }
        Behavior on border.color {
            ColorAnimation {
                duration: 300
            }
        }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.category.icon
            size: 18
            color: chip.isSelected ? chip.filledInk : chip.ink
            Behavior on color {
                ColorAnimation {
                    duration: 300
                }
            }
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.category.name
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: chip.isSelected ? chip.filledInk : chip.ink
            Behavior on color {
                ColorAnimation {
                    duration: 300
                }
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.tapped()
    }

    FocusRing {
        targetRadius: face.radius
    }
}
