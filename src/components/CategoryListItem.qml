import QtQuick
import QtQuick.Controls
import Lumora

// One entry of the categories sidebar: icon badge, name, "N 款" and a chevron. Selected, it
// takes the category's colours; hovered, it lifts slightly.
Item {
    id: item

    property gameCategory category
    property int gameCount: 0
    property bool isSelected: false
    readonly property color tint: category.color
    // The selected name in the category's colour where it reads on the list (4.5 to 1), else
    // lightened halfway to white.
    readonly property color ink: AppPalette.contrast(tint, AppPalette.raised) >= 4.5 ? tint : Qt.tint(tint, Qt.rgba(1, 1, 1, 0.5))
    readonly property bool hovered: hover.hovered
    readonly property bool plain: !isSelected

    signal tapped

    function withAlpha(c, a) {
        return Qt.rgba(c.r, c.g, c.b, a);
    }

    implicitHeight: 72
    scale: hover.hovered ? 1.02 : 1.0
    // From the keyboard: a Tab stop; Enter or Space chooses it, Up and Down go along the list.
    activeFocusOnTab: true
    Keys.onReturnPressed: item.tapped()
    Keys.onEnterPressed: item.tapped()
    Keys.onSpacePressed: item.tapped()
    Keys.onUpPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(item, false)
    Keys.onDownPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(item, true)
    Accessible.role: Accessible.RadioButton
    Accessible.name: item.category.name
    Accessible.description: item.gameCount + " 款"
    Accessible.checkable: true
    Accessible.checked: item.isSelected
    Accessible.focusable: true
    Accessible.onPressAction: item.tapped()
    Accessible.onToggleAction: item.tapped()

    Behavior on scale {
        NumberAnimation {
            duration: 200
            easing.type: Easing.InOutCubic
        }
    }

    // Selected surface with its tinted shadow.
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        radius: 16
        color: item.withAlpha(item.tint, 0.15)
        opacity: item.isSelected ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation {
                duration: 250
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        opacity: item.isSelected ? 1 : 0
        visible: opacity > 0
        border.width: 1.5
        border.color: item.withAlpha(item.tint, 0.3)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: item.withAlpha(item.tint, 0.15)
            }
            GradientStop {
                position: 1
                color: item.withAlpha(item.tint, 0.08)
            }
        }
        Behavior on opacity {
            NumberAnimation {
                duration: 250
            }
        }
    }
    // Hovered surface.
    Rectangle {
        anchors.fill: parent
        radius: 16
        opacity: item.hovered && !item.isSelected ? 1 : 0
        visible: opacity > 0
        border.width: 1
        border.color: AppPalette.withAlpha(AppPalette.primary, 0.1)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: AppPalette.withAlpha(AppPalette.raised, 0.8)
            }
            GradientStop {
                position: 1
                color: AppPalette.withAlpha(AppPalette.raised, 0.4)
            }
        }
        Behavior on opacity {
            NumberAnimation {
                duration: 250
            }
        }
    }

    Row {
        anchors.left: parent.left
        anchors.right: chevron.left
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Item {
            width: 44
            height: 44
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.fill: parent
                anchors.topMargin: 2
                anchors.bottomMargin: -2
                radius: 12
                color: item.withAlpha(item.tint, 0.3)
                visible: item.isSelected
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop {
                        position: 0
                        color: item.isSelected ? item.tint : item.withAlpha(item.tint, 0.15)
                    }
                    GradientStop {
                        position: 1
                        color: item.isSelected ? item.withAlpha(item.tint, 0.8) : item.withAlpha(item.tint, 0.08)
                    }
                }
            }
            MaterialIcon {
                anchors.centerIn: parent
                name: item.category.icon
                size: 22
                color: item.isSelected ? AppPalette.readableOn(item.tint) : item.ink
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 44 - 12
            spacing: 4
            Label {
                width: parent.width
                text: item.category.name
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: item.isSelected ? Font.Bold : Font.DemiBold
                color: item.isSelected ? item.ink : "white"
            }
            Rectangle {
                width: countLabel.implicitWidth + 12
                height: countLabel.implicitHeight + 4
                radius: 8
                color: item.isSelected ? item.withAlpha(item.tint, 0.15) : AppPalette.withAlpha(AppPalette.muted, 0.08)
                Label {
                    id: countLabel
                    anchors.centerIn: parent
                    text: item.gameCount + " 款"
                    font.pixelSize: 11
                    color: item.isSelected ? item.tint : AppPalette.muted
                }
            }
        }
    }

    MaterialIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: item.isSelected ? "keyboard_arrow_down" : "arrow_forward_ios"
        size: item.isSelected ? 22 : 16
        color: item.isSelected ? item.tint : AppPalette.withAlpha(AppPalette.muted, 0.6)
        rotation: item.isSelected ? 90 : 0
        Behavior on rotation {
            NumberAnimation {
                duration: 200
            }
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: item.tapped()
    }

    FocusRing {
        targetRadius: 16
    }
}
