import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// The frame of the dialogs that a game's card or detail page opens before a download or a play:
// an optional symbol beside the title, the body, and the buttons. It destroys itself once closed
// (it is created on demand).
Dialog {
    id: dialog

    property string iconName
    property color iconColor: "#6C5CE7"
    property string heading
    default property alias body: bodyColumn.data

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(420, parent ? parent.width - 48 : 420)
    padding: 24
    topPadding: 8
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Material.theme: Material.Dark
    Material.accent: "#6C5CE7"

    background: Rectangle {
        color: "#1E2746"
        radius: 16
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    header: Item {
        implicitHeight: headerRow.implicitHeight + 24
        RowLayout {
            id: headerRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            spacing: 10
            MaterialIcon {
                visible: dialog.iconName.length > 0
                name: dialog.iconName
                color: dialog.iconColor
                size: 26
            }
            Label {
                Layout.fillWidth: true
                text: dialog.heading
                color: "white"
                font.pixelSize: 20
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
        }
    }

    contentItem: ColumnLayout {
        id: bodyColumn
        spacing: 12
    }

    onClosed: destroy()
}
