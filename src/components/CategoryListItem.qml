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
    readonly property bool hovered: hover.hovered
    readonly property bool plain: !isSelected

    signal tapped

    function withAlpha(c, a) {
        return Qt.rgba(c.r, c.g, c.b, a);
    }

    implicitHeight: 72
    scale: hover.hovered ? 1.02 : 1.0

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
        border.color: Qt.rgba(0x6C / 255, 0x5C / 255, 0xE7 / 255, 0.1)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: Qt.rgba(0x2D / 255, 0x36 / 255, 0x51 / 255, 0.8)
            }
            GradientStop {
                position: 1
                color: Qt.rgba(0x2D / 255, 0x36 / 255, 0x51 / 255, 0.4)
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
                color: item.isSelected ? "white" : item.tint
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
                color: item.isSelected ? item.tint : "white"
            }
            Rectangle {
                width: countLabel.implicitWidth + 12
                height: countLabel.implicitHeight + 4
                radius: 8
                color: item.isSelected ? item.withAlpha(item.tint, 0.15) : Qt.rgba(0xB2 / 255, 0xB9 / 255, 0xCC / 255, 0.08)
                Label {
                    id: countLabel
                    anchors.centerIn: parent
                    text: item.gameCount + " 款"
                    font.pixelSize: 11
                    color: item.isSelected ? item.tint : "#B2B9CC"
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
        color: item.isSelected ? item.tint : Qt.rgba(0xB2 / 255, 0xB9 / 255, 0xCC / 255, 0.6)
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
}
