import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumora

// Asks for the parental password: "确定" answers with what was typed (whatever its length),
// every other way of closing answers nothing.
Dialog {
    id: dialog
    objectName: "youthModePasswordDialog"

    signal answered(string text)
    signal dismissed

    property bool answeredNow: false

    modal: true
    // The window is dark whatever the theme; so is the shade behind a dialog.
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.6)
    }
    Material.background: "#1E2746"
    anchors.centerIn: Overlay.overlay
    width: Math.min(420, parent ? parent.width - 48 : 420)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function ask(title) {
        dialog.title = title;
        dialog.answeredNow = false;
        passwordInput.field.text = "";
        dialog.open();
        passwordInput.field.forceActiveFocus();
    }

    YouthModePasswordField {
        id: passwordInput
        width: dialog.availableWidth
        eyeVisible: false
        field.onAccepted: dialog.accept()
    }

    footer: DialogButtonBox {
        Button {
            text: "取消"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            text: "确定"
            flat: true
            Material.foreground: "#6C5CE7"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    onAccepted: {
        dialog.answeredNow = true;
        dialog.answered(passwordInput.field.text);
    }
    onClosed: {
        if (!dialog.answeredNow)
            dialog.dismissed();
    }
}
