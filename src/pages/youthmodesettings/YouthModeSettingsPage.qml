pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// Youth mode settings. Fixed colours: background #0D1421, cards #1E2746, accent #6C5CE7.
Page {
    id: page
    objectName: "youthModeSettingsPage"

    property YouthModeSettingsController controller: YouthModeSettingsController {
        onPasswordDialogRequested: title => passwordDialog.ask(title)
        onNewPasswordDialogRequested: newPasswordDialog.ask()
        onResetDialogRequested: resetDialog.open()
    }

    component Card: Rectangle {
        default property alias content: cardColumn.data
        property alias spacing: cardColumn.spacing
        Layout.fillWidth: true
        Layout.preferredHeight: cardColumn.implicitHeight + 40
        radius: 20
        color: AppPalette.surface
        ColumnLayout {
            id: cardColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
            spacing: 12
        }
    }

    component CardTitle: RowLayout {
        property string symbol
        property string title
        spacing: 10
        MaterialIcon {
            name: parent.symbol
            size: 24
            color: AppPalette.primaryText
        }
        Label {
            text: parent.title
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
    }

    component CardText: Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        color: AppPalette.muted
        font.pixelSize: 14
        lineHeight: 1.2
    }

    background: Rectangle {
        color: AppPalette.background
    }

    header: PageHeader {
        title: "青少年模式设置"
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(720, flick.width - 48)
            x: (flick.width - width) / 2
            y: 16
            spacing: 16

            // Mode card
            Card {
                CardTitle {
                    symbol: "child_care"
                    title: "青少年模式"
                }
                CardText {
                    text: "开启后将限制使用时长和可访问的游戏内容，为青少年提供更安全的使用环境。"
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 72
                    radius: 14
                    color: AppPalette.raised
                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.right: modeSwitch.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Label {
                            text: page.controller.youthModeOn ? "已开启青少年模式" : "关闭青少年模式"
                            color: "white"
                            font.pixelSize: 16
                            font.weight: Font.Medium
                        }
                        Label {
                            text: page.controller.youthModeOn ? "当前为受限模式" : "当前为标准模式"
                            color: page.controller.youthModeOn ? AppPalette.secondary : AppPalette.muted
                            font.pixelSize: 13
                        }
                    }
                    AppSwitch {
                        id: modeSwitch
                        objectName: "youthModeSwitch"
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        checked: page.controller.youthModeOn
                        Material.accent: AppPalette.primary
                        Accessible.name: "青少年模式"
                        // The controller decides (switching off may need the password): the
                        // switch goes back to showing its answer, then asks.
                        onToggled: {
                            const wanted = modeSwitch.checked;
                            modeSwitch.checked = Qt.binding(() => page.controller.youthModeOn);
                            page.controller.setYouthModeOn(wanted);
                        }
                    }
                }
            }

            // Password card
            Card {
                objectName: "passwordCard"
                visible: page.controller.youthModeOn
                CardTitle {
                    symbol: "lock"
                    title: "家长密码"
                }
                CardText {
                    text: page.controller.passwordSet ? "已设置家长密码，可用于关闭青少年模式或修改设置。" : "请设置家长密码，用于控制青少年模式的开关和设置。"
                }
                Rectangle {
                    objectName: "passwordSetBox"
                    visible: page.controller.passwordSet
                    Layout.fillWidth: true
                    Layout.preferredHeight: 60
                    radius: 14
                    color: AppPalette.withAlpha(AppPalette.success, 0.12)
                    border.width: 1
                    border.color: AppPalette.withAlpha(AppPalette.success, 0.4)
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 8
                        spacing: 10
                        MaterialIcon {
                            name: "check_circle"
                            size: 22
                            color: AppPalette.success
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "家长密码已设置"
                            color: "white"
                            font.pixelSize: 15
                            font.weight: Font.Bold
                        }
                        Button {
                            objectName: "changePasswordButton"
                            flat: true
                            text: "修改密码"
                            Material.foreground: AppPalette.secondary
                            onClicked: page.controller.changePassword()
                        }
                    }
                }
                YouthModePasswordField {
                    objectName: "newPasswordField"
                    visible: !page.controller.passwordSet
                    Layout.fillWidth: true
                    label: "设置密码"
                    hint: "请输入6位数字密码"
                    text: page.controller.newPassword
                    shown: page.controller.newPasswordShown
                    onEdited: text => page.controller.newPassword = text
                    onEyeClicked: page.controller.newPasswordShown = !page.controller.newPasswordShown
                }
                YouthModePasswordField {
                    objectName: "confirmPasswordField"
                    visible: !page.controller.passwordSet
                    Layout.fillWidth: true
                    label: "确认密码"
                    hint: "请再次输入密码"
                    text: page.controller.confirmPassword
                    shown: page.controller.confirmPasswordShown
                    onEdited: text => page.controller.confirmPassword = text
                    onEyeClicked: page.controller.confirmPasswordShown = !page.controller.confirmPasswordShown
                }
            }

            // Time limit card
            Card {
                visible: page.controller.youthModeOn
                CardTitle {
                    symbol: "schedule"
                    title: "使用时长限制"
                }
                CardText {
                    text: "设置每日最大使用时长，超过后将无法继续使用应用。"
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    ColumnLayout {
                        Layout.fillWidth: false
                        Layout.preferredWidth: 280
                        spacing: 6
                        Label {
                            text: "每日时长限制（小时）"
                            color: AppPalette.muted
                            font.pixelSize: 13
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 52
                            radius: 12
                            color: AppPalette.raised
                            border.width: hoursField.activeFocus ? 2 : 1
                            border.color: hoursField.activeFocus ? AppPalette.primary : Qt.rgba(1, 1, 1, 0.08)
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 14
                                anchors.rightMargin: 14
                                spacing: 10
                                MaterialIcon {
                                    name: "timer"
                                    size: 20
                                    color: AppPalette.muted
                                }
                                TextField {
                                    id: hoursField
                                    objectName: "hoursField"
                                    Layout.fillWidth: true
                                    Accessible.name: "每日可用时长（小时）"
                                    text: page.controller.hoursText
                                    placeholderText: "1-8"
                                    placeholderTextColor: AppPalette.withAlpha(AppPalette.muted, 0.6)
                                    color: "white"
                                    font.pixelSize: 16
                                    maximumLength: 1
                                    inputMethodHints: Qt.ImhDigitsOnly
                                    validator: RegularExpressionValidator {
                                        regularExpression: /[0-9]?/
                                    }
                                    background: Item {}
                                    topPadding: 0
                                    bottomPadding: 0
                                    leftPadding: 0
                                    rightPadding: 0
                                    verticalAlignment: TextInput.AlignVCenter
                                    selectByMouse: true
                                    onTextEdited: page.controller.hoursText = text
                                }
                            }
                        }
                    }
                    Label {
                        objectName: "dailyLimitLabel"
                        Layout.alignment: Qt.AlignBottom
                        Layout.bottomMargin: 14
                        text: page.controller.dailyLimitText
                        color: AppPalette.primaryText
                        font.pixelSize: 18
                        font.weight: Font.Bold
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
            }

            // Category card
            Card {
                visible: page.controller.youthModeOn
                CardTitle {
                    symbol: "category"
                    title: "允许的游戏类型"
                }
                CardText {
                    text: "选择青少年可以访问的游戏类型，未选择的类型将被隐藏。"
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: page.controller.categories
                        delegate: AbstractButton {
                            id: chip
                            required property var modelData
                            readonly property bool selected: modelData.selected
                            objectName: "chip_" + modelData.code
                            height: 38
                            leftPadding: 14
                            rightPadding: 16
                            background: Rectangle {
                                radius: 19
                                color: chip.selected ? AppPalette.withAlpha(AppPalette.primary, 0.28) : AppPalette.raised
                                border.width: 1
                                border.color: chip.selected ? AppPalette.primary : Qt.rgba(1, 1, 1, 0.1)
                            }
                            contentItem: Row {
                                spacing: 6
                                MaterialIcon {
                                    visible: chip.selected
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "check"
                                    size: 18
                                    color: AppPalette.secondary
                                }
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: chip.modelData.label
                                    color: chip.selected ? "white" : AppPalette.muted
                                    font.pixelSize: 14
                                }
                            }
                            onClicked: page.controller.toggleCategory(modelData.code)
                        }
                    }
                }
            }

            // Usage card: the stored figures, not this page's unsaved edits.
            Card {
                objectName: "usageCard"
                visible: page.controller.youthModeOn && page.controller.usageLoaded
                CardTitle {
                    symbol: "analytics"
                    title: "今日使用统计"
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 84
                        radius: 14
                        color: AppPalette.withAlpha(AppPalette.primary, 0.15)
                        ColumnLayout {
                            anchors.centerIn: parent
                            spacing: 4
                            Label {
                                Layout.alignment: Qt.AlignHCenter
                                text: page.controller.todayUsageText
                                color: AppPalette.primaryText
                                font.pixelSize: 22
                                font.weight: Font.Bold
                            }
                            Label {
                                Layout.alignment: Qt.AlignHCenter
                                text: "已使用"
                                color: AppPalette.muted
                                font.pixelSize: 13
                            }
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 84
                        radius: 14
                        color: AppPalette.withAlpha(AppPalette.success, 0.12)
                        ColumnLayout {
                            anchors.centerIn: parent
                            spacing: 4
                            Label {
                                Layout.alignment: Qt.AlignHCenter
                                text: page.controller.remainingTimeText
                                color: AppPalette.success
                                font.pixelSize: 22
                                font.weight: Font.Bold
                            }
                            Label {
                                Layout.alignment: Qt.AlignHCenter
                                text: "剩余时间"
                                color: AppPalette.muted
                                font.pixelSize: 13
                            }
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    Layout.preferredHeight: 8
                    radius: 4
                    color: AppPalette.raised
                    Rectangle {
                        width: parent.width * page.controller.usageProgress
                        height: parent.height
                        radius: 4
                        color: page.controller.usageOverLimit ? AppPalette.danger : AppPalette.primary
                    }
                }
            }

            // Buttons
            AppButton {
                id: saveButton
                objectName: "saveButton"
                visible: page.controller.youthModeOn
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.preferredHeight: 56
                text: "保存设置"
                onClicked: page.controller.save()
            }
            AppButton {
                id: resetButton
                objectName: "resetButton"
                Layout.fillWidth: true
                Layout.topMargin: page.controller.youthModeOn ? 0 : 8
                Layout.preferredHeight: 56
                text: "重置设置"
                outlined: true
                color: AppPalette.danger
                onClicked: page.controller.requestReset()
            }
        }
    }

    YouthModePasswordDialog {
        id: passwordDialog
        onAnswered: text => page.controller.answerPasswordDialog(text)
        onDismissed: page.controller.dismissPasswordDialog()
    }

    YouthModeNewPasswordDialog {
        id: newPasswordDialog
        controller: page.controller
    }

    ConfirmDialog {
        id: resetDialog
        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.6)
        }
        Material.background: AppPalette.surface
        objectName: "resetDialog"
        title: "重置设置"
        message: "确定要重置所有青少年模式设置吗？此操作将清除所有配置和使用记录。"
        danger: true
        onConfirmed: page.controller.confirmReset()
    }

    Component.onCompleted: page.controller.load()
}
