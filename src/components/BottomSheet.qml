import QtQuick
import QtQuick.Controls
import Lumora

// A sheet that slides up from the bottom of the window; its content goes in `content`.
Popup {
    id: sheet

    default property alias content: column.data
    property string title

    parent: Overlay.overlay
    modal: true
    x: 0
    width: parent ? parent.width : 0
    y: parent ? parent.height - height : 0
    height: Math.min(column.implicitHeight + 48, parent ? parent.height * 0.8 : 600)
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: "#1E2746"
        radius: 20
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 20
            color: parent.color
        }
    }

    enter: Transition {
        NumberAnimation {
            property: "y"
            from: sheet.parent ? sheet.parent.height : 0
            to: sheet.parent ? sheet.parent.height - sheet.height : 0
            duration: 250
            easing.type: Easing.OutCubic
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "y"
            to: sheet.parent ? sheet.parent.height : 0
            duration: 200
            easing.type: Easing.InCubic
        }
    }

    contentItem: Flickable {
        contentHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: 8
            Label {
                visible: sheet.title.length > 0
                text: sheet.title
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: "white"
            }
        }
    }
}
