import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// "设置新密码": two six-digit fields. "确定" closes only when the controller accepts them.
AppDialog {
    id: dialog
    objectName: "youthModeNewPasswordDialog"

    required property YouthModeSettingsController controller

    title: "设置新密码"
    width: Math.min(440, parent ? parent.width - 48 : 440)
    // The window is dark whatever the theme; so is every dialog over it.
    dark: true
    rejectText: "取消"
    acceptText: "确定"
    acceptCloses: false
    onAcceptClicked: {
        if (dialog.controller.acceptNewPassword(first.field.text, second.field.text))
            dialog.close();
    }

    function ask() {
        first.field.text = "";
        second.field.text = "";
        dialog.open();
        first.field.forceActiveFocus();
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 14
        YouthModePasswordField {
            id: first
            Layout.fillWidth: true
            label: "新密码"
            hint: "请输入6位数字密码"
            eyeVisible: false
        }
        YouthModePasswordField {
            id: second
            Layout.fillWidth: true
            label: "确认新密码"
            hint: "请再次输入新密码"
            eyeVisible: false
        }
    }

    // Closing by any other way than an accepted "确定" answers nothing; after an accepted one
    // the controller ignores this.
    onClosed: dialog.controller.dismissNewPasswordDialog()
}
