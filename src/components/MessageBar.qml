import QtQuick
import QtQuick.Controls
import Lumora

// The window's transient message at the bottom (one queue for every screen).
Item {
    id: bar
    height: card.height + 32
    visible: MessageQueue.visible || card.opacity > 0

    Rectangle {
        id: card
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32, Math.max(360, content.implicitWidth + 32))
        height: Math.max(48, content.implicitHeight + 24)
        radius: 8
        color: MessageQueue.color
        opacity: MessageQueue.visible ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: 150
            }
        }

        Row {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 16
            spacing: 16

            TextEdit {
                id: message
                width: Math.min(implicitWidth, card.parent.width - 64 - (action.visible ? action.width + 16 : 0))
                anchors.verticalCenter: parent.verticalCenter
                text: MessageQueue.text
                color: "white"
                font.pixelSize: 14
                font.family: AppTheme.fontFamily
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: MessageQueue.selectable
                activeFocusOnPress: MessageQueue.selectable
            }
            Button {
                id: action
                visible: MessageQueue.actionText.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: MessageQueue.actionText
                flat: true
                onClicked: MessageQueue.triggerAction()
            }
        }
    }
}
