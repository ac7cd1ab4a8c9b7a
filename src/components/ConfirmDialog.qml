import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumora

// The one confirmation dialog: a plain "取消" that only closes, and a confirming button that is
// drawn in the danger colour when data is removed.
Dialog {
    id: dialog

    property string message
    property string confirmText: "确定"
    property bool danger: false

    signal confirmed

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(440, parent ? parent.width - 48 : 440)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Material's default shade under Qt 6.4 is light grey even in the dark theme.
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.5)
    }
    background: Rectangle {
        color: ThemeManager.isDarkMode ? "#1E2746" : "white"
        radius: 16
    }
    // The header and the button row draw Material's own dialog colour unless told otherwise.
    Material.background: ThemeManager.isDarkMode ? "#1E2746" : "white"

    contentItem: Label {
        text: dialog.message
        wrapMode: Text.Wrap
        font.pixelSize: 14
    }

    footer: DialogButtonBox {
        Button {
            text: "取消"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            text: dialog.confirmText
            flat: !dialog.danger
            highlighted: true
            Material.accent: dialog.danger ? "#FF6B6B" : "#6C5CE7"
            Material.foreground: "white"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    onAccepted: dialog.confirmed()
}
