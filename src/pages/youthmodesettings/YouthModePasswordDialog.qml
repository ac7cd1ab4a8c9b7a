import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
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

    contentItem: YouthModePasswordField {
        id: passwordInput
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
