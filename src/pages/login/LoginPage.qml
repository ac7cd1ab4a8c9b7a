pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// The sign-in screen: one centred card on a softly tinted background, no title bar.
FocusScope {
    id: page
    objectName: "loginPage"

    // The route's argument map ("canPop").
    property var routeArguments: ({})

    property LoginPageController controller: LoginPageController {
        arguments: page.routeArguments
        onRecoveryDialogRequested: recoverDialog.open()
        onCodeSent: codeField.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0
                color: AppPalette.backdropTop
            }
            GradientStop {
                position: 0.55
                color: AppPalette.background
            }
            GradientStop {
                position: 1
                color: AppPalette.backdropBottom
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.height + 48)
        boundsBehavior: Flickable.StopAtBounds

        Rectangle {
            id: card
            objectName: "loginCard"
            width: Math.min(400, page.width - 48)
            height: form.implicitHeight + 64
            anchors.centerIn: parent
            radius: 20
            color: AppPalette.surface
            border.color: Qt.rgba(1, 1, 1, 0.06)

            ColumnLayout {
                id: form
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 32
                spacing: 0

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: 80
                    height: 80
                    radius: 20
                    color: AppPalette.primary
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "sports_esports"
                        size: 44
                        color: "white"
                    }
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 20
                    text: "Lumora游戏平台"
                    color: "white"
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    text: "手机验证码登录"
                    color: AppPalette.muted
                    font.pixelSize: 14
                }

                Label {
                    Layout.topMargin: 32
                    text: "手机号码"
                    color: AppPalette.muted
                    font.pixelSize: 12
                }
                IconField {
                    id: phoneField
                    objectName: "phoneField"
                    Layout.fillWidth: true
                    icon: "phone_android"
                    focus: true
                    text: page.controller.phone
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    Accessible.name: "手机号码"
                    onTextEdited: page.controller.phone = text
                    onAccepted: codeField.forceActiveFocus()
                }

                Label {
                    Layout.topMargin: 16
                    text: "验证码"
                    color: AppPalette.muted
                    font.pixelSize: 12
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    IconField {
                        id: codeField
                        objectName: "codeField"
                        Layout.fillWidth: true
                        icon: "verified_user"
                        text: page.controller.code
                        inputMethodHints: Qt.ImhDigitsOnly
                        // Shown as typed, but never read back aloud: a code heard is a code given away.
                        Accessible.name: "验证码"
                        Accessible.passwordEdit: true
                        readonly property bool secret: true
                        onTextEdited: page.controller.code = text
                        onAccepted: page.controller.login()
                    }
                    FilledButton {
                        id: codeButton
                        objectName: "codeButton"
                        Layout.preferredWidth: 120
                        Layout.preferredHeight: 48
                        text: page.controller.codeButtonText
                        enabled: page.controller.codeButtonEnabled
                        font.pixelSize: 14
                        onClicked: page.controller.sendVerificationCode()
                    }
                }

                FilledButton {
                    id: loginButton
                    objectName: "loginButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 28
                    Layout.preferredHeight: 52
                    enabled: page.controller.loginEnabled
                    keepColour: page.controller.busy
                    text: page.controller.busy ? "" : "登录"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    onClicked: page.controller.login()

                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 26
                        height: 26
                        visible: page.controller.busy
                        running: visible
                        Material.accent: "white"
                    }
                }

                Label {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 20
                    text: "登录即表示同意《用户协议》和《隐私政策》"
                    color: AppPalette.faint
                    font.pixelSize: 12
                }
            }
        }
    }

    ConfirmDialog {
        id: recoverDialog
        objectName: "recoverDialog"
        title: "恢复账号"
        message: "您的账号正在等待删除。您想恢复您的账号吗？"
        confirmText: "恢复"
        onConfirmed: page.controller.recoverAndLogin()
    }

    // A filled button of the card's shape; greyed while it cannot be used.
    component FilledButton: Button {
        id: filled
        // Busy rather than unavailable: keeps its colour under the spinner.
        property bool keepColour: false
        topInset: 0
        bottomInset: 0
        font.capitalization: Font.MixedCase
        Keys.onReturnPressed: {
            if (filled.enabled)
                filled.clicked();
        }
        Keys.onEnterPressed: {
            if (filled.enabled)
                filled.clicked();
        }
        FocusRing {}
        contentItem: Label {
            text: filled.text
            font: filled.font
            color: filled.enabled ? "white" : AppPalette.faint
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 12
            color: !filled.enabled && !filled.keepColour ? AppPalette.raised : (filled.down ? AppPalette.primaryPressed : (filled.hovered ? AppPalette.primaryHovered : AppPalette.primary))
        }
    }

    component IconField: TextField {
        id: field
        property string icon
        leftPadding: 44
        font.pixelSize: 16
        color: "white"
        selectByMouse: true
        Material.accent: AppPalette.primary
        background: Rectangle {
            implicitHeight: 48
            radius: 12
            color: AppPalette.raised
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? AppPalette.primary : Qt.rgba(1, 1, 1, 0.08)
        }
        MaterialIcon {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            name: field.icon
            size: 20
            color: field.activeFocus ? AppPalette.secondary : AppPalette.muted
        }
    }

    StackView.onActivated: phoneField.forceActiveFocus()
    Component.onCompleted: phoneField.forceActiveFocus()
}
