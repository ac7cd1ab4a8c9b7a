import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// Asks for the parental password: "确定" answers with what was typed (whatever its length),
// every other way of closing answers nothing.
AppDialog {
    id: dialog
    objectName: "youthModePasswordDialog"

    signal answered(string text)
    signal dismissed

    property bool answeredNow: false

    width: Math.min(420, parent ? parent.width - 48 : 420)
    // The window is dark whatever the theme; so is every dialog over it.
    dark: true
    rejectText: "取消"
    acceptText: "确定"

    function ask(title) {
        dialog.title = title;
        dialog.answeredNow = false;
        passwordInput.field.text = "";
        dialog.open();
        passwordInput.field.forceActiveFocus();
    }

    YouthModePasswordField {
        id: passwordInput
        Layout.fillWidth: true
        eyeVisible: false
        field.onAccepted: dialog.accept()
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
