import QtQuick
import QtQuick.Controls
import Lumora

// The window's transient message at the bottom (one queue for every screen).
Item {
    id: bar
    objectName: "messageBar"
    height: card.height + 32
    visible: MessageQueue.visible || card.opacity > 0

    // The text's room: the card never grows past the window's margins, and a long text wraps
    // to a few lines and ends in an ellipsis rather than covering the screen.
    readonly property real textRoom: Math.max(0, bar.width - 64 - (action.visible ? action.implicitWidth + 16 : 0))

    // The message that was last shown, for the card to fade out with: by then the queue has
    // nothing to say, and the card would fade out as an empty black box.
    property string shownText
    property color shownColor: "transparent"
    property string shownAction
    property bool shownSelectable: false
    function keepCurrent() {
        if (!MessageQueue.visible)
            return;
        shownText = MessageQueue.text;
        shownColor = MessageQueue.color;
        shownAction = MessageQueue.actionText;
        shownSelectable = MessageQueue.selectable;
    }
    Connections {
        target: MessageQueue
        function onCurrentChanged() {
            bar.keepCurrent();
        }
    }
    Component.onCompleted: keepCurrent()

    Rectangle {
        id: card
        objectName: "messageCard"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(bar.width - 32, Math.max(360, content.implicitWidth + 32))
        height: Math.max(48, content.implicitHeight + 24)
        radius: 8
        color: MessageQueue.visible ? MessageQueue.color : bar.shownColor
        opacity: MessageQueue.visible ? 1 : 0
        // Read out as it appears, whatever has the focus: the bar is where the program says
        // what just happened (a download done, a failure).
        Accessible.role: Accessible.AlertMessage
        Accessible.name: MessageQueue.visible ? MessageQueue.text : ""
        Behavior on opacity {
            NumberAnimation {
                duration: 150
            }
        }

        LiveRegion {
            target: card
            text: MessageQueue.visible ? MessageQueue.text : ""
        }

        Row {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 16
            spacing: 16

            Text {
                id: message
                objectName: "messageText"
                visible: !(MessageQueue.visible ? MessageQueue.selectable : bar.shownSelectable)
                width: Math.min(implicitWidth, bar.textRoom)
                anchors.verticalCenter: parent.verticalCenter
                text: MessageQueue.visible ? MessageQueue.text : bar.shownText
                textFormat: Text.PlainText
                Accessible.ignored: true
                // White on the brand and danger colours, dark on the light green and amber.
                color: AppPalette.readableOn(card.color)
                font.pixelSize: 14
                font.family: AppTheme.fontFamily
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            // A message the user may copy from (an address, a code) is selectable text instead.
            TextEdit {
                id: selectableMessage
                visible: MessageQueue.visible ? MessageQueue.selectable : bar.shownSelectable
                width: Math.min(implicitWidth, bar.textRoom)
                height: Math.min(implicitHeight, 3 * 20)
                anchors.verticalCenter: parent.verticalCenter
                text: selectableMessage.visible ? message.text : ""
                textFormat: TextEdit.PlainText
                color: AppPalette.readableOn(card.color)
                font.pixelSize: 14
                font.family: AppTheme.fontFamily
                wrapMode: TextEdit.Wrap
                clip: true
                readOnly: true
                selectByMouse: true
            }
            // The action in the message's own text colour: the toolkit's accent on the amber
            // or green bar hardly showed.
            AppButton {
                id: action
                objectName: "messageAction"
                visible: text.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: MessageQueue.visible ? MessageQueue.actionText : bar.shownAction
                flat: true
                color: AppPalette.readableOn(card.color)
                leftPadding: 12
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                font.pixelSize: 14
                onClicked: MessageQueue.triggerAction()
            }
        }
    }
}
