import QtQuick
import QtQuick.Controls
import Lumora

// A section's title with its "查看更多" text button.
Item {
    id: header

    property string title
    property bool showMore: true

    signal more

    implicitHeight: 40

    Label {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        color: "white"
        font.pixelSize: 20
        font.weight: Font.Bold
    }
    Label {
        id: moreLabel
        visible: header.showMore
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: "查看更多"
        color: moreArea.containsMouse ? AppPalette.secondary : AppPalette.primary
        font.pixelSize: 14
        font.weight: Font.DemiBold
        MouseArea {
            id: moreArea
            anchors.fill: parent
            anchors.margins: -8
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            // One "查看更多" per section: the section's title tells them apart.
            Accessible.role: Accessible.Link
            Accessible.name: "查看更多"
            Accessible.description: header.title
            Accessible.onPressAction: header.more()
            onClicked: header.more()
        }
    }
}
