import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// "设置新密码": two six-digit fields. "确定" closes only when the controller accepts them.
Dialog {
    id: dialog
    objectName: "youthModeNewPasswordDialog"

    required property YouthModeSettingsController controller

    modal: true
    // The window is dark whatever the theme; so is the shade behind a dialog.
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.6)
    }
    Material.background: "#1E2746"
    title: "设置新密码"
    anchors.centerIn: Overlay.overlay
    width: Math.min(440, parent ? parent.width - 48 : 440)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function ask() {
        first.field.text = "";
        second.field.text = "";
        dialog.open();
        first.field.forceActiveFocus();
    }

    ColumnLayout {
        width: dialog.availableWidth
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

    footer: DialogButtonBox {
        Button {
            text: "取消"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            text: "确定"
            flat: true
            Material.foreground: "#6C5CE7"
            onClicked: {
                if (dialog.controller.acceptNewPassword(first.field.text, second.field.text))
                    dialog.close();
            }
        }
    }

    // Closing by any other way than an accepted "确定" answers nothing; after an accepted one
    // the controller ignores this.
    onClosed: dialog.controller.dismissNewPasswordDialog()
}
