pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// The youth mode gate. Fixed colours: background #0D1421, accent #6C5CE7, cards #1E2746.
Item {
    id: page
    objectName: "youthModeVerificationPage"

    // Opened above a running session whose allowance ran out, rather than at the start.
    property bool aboveRun: false

    property YouthModeVerificationController controller: YouthModeVerificationController {
        aboveRun: page.aboveRun
        onOptionsSheetRequested: optionsSheet.open()
        onTurnOffDialogRequested: turnOffDialog.open()
    }

    // For the screen tool and rendered tests, which choose a row as a parent would.
    readonly property alias optionsSheet: optionsSheet

    property real entranceOpacity: 0
    property real entranceSlide: 1

    Rectangle {
        anchors.fill: parent
        color: AppPalette.background
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 64)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(520, flick.width - 48)
            x: (flick.width - width) / 2
            y: Math.max(32, (flick.contentHeight - implicitHeight) / 2) + page.entranceSlide * 0.3 * implicitHeight
            opacity: page.entranceOpacity
            spacing: 0

            // Header
            Item {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 88
                Layout.preferredHeight: 88

                DiagonalGradient {
                    objectName: "youthBadge"
                    anchors.fill: parent
                    radius: width / 2
                    startColor: AppPalette.primary
                    endColor: AppPalette.secondary
                }
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "child_care"
                    size: 46
                    color: "white"
                }
            }
            Label {
                Layout.topMargin: 20
                Layout.alignment: Qt.AlignHCenter
                text: "青少年模式"
                color: "white"
                font.pixelSize: 28
                font.weight: Font.Bold
            }
            Label {
                Layout.topMargin: 8
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "为保护青少年健康使用，当前应用处于受限模式"
                color: AppPalette.muted
                font.pixelSize: 15
            }

            // Time card
            Rectangle {
                id: timeCard
                objectName: page.controller.timeExceeded ? "timeUsedUpCard" : "timeRemainingCard"
                Layout.topMargin: 28
                Layout.fillWidth: true
                Layout.preferredHeight: timeColumn.implicitHeight + 48
                radius: 20
                color: page.controller.timeExceeded ? AppPalette.danger : AppPalette.primary
                // White on the brand colour; on the coral of a used-up day white measures 2.8:1,
                // so the dark text colour there.
                readonly property color textColor: AppPalette.readableOn(page.controller.timeExceeded ? AppPalette.danger : AppPalette.primary)
                Behavior on color {
                    ColorAnimation {
                        duration: 300
                    }
                }

                ColumnLayout {
                    id: timeColumn
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 10

                    MaterialIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: page.controller.timeExceeded ? "schedule" : "timer"
                        size: 40
                        color: timeCard.textColor
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: page.controller.timeExceeded ? "今日使用时间已用完" : "今日剩余时间"
                        color: timeCard.textColor
                        font.pixelSize: page.controller.timeExceeded ? 20 : 16
                        font.weight: page.controller.timeExceeded ? Font.Bold : Font.Medium
                    }
                    Label {
                        objectName: "remainingTimeLabel"
                        visible: !page.controller.timeExceeded
                        Layout.alignment: Qt.AlignHCenter
                        text: page.controller.remainingText
                        color: timeCard.textColor
                        font.family: "DejaVu Sans Mono"
                        font.pixelSize: 44
                        font.weight: Font.Bold
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        lineHeight: 1.3
                        text: page.controller.timeExceeded ? "您今天的使用时间已经达到限制\n请明天再来使用，或联系家长解除限制" : "请合理安排时间，注意用眼健康"
                        color: timeCard.textColor
                        font.pixelSize: 14
                    }
                }
            }

            // Password card
            Rectangle {
                Layout.topMargin: 20
                Layout.fillWidth: true
                Layout.preferredHeight: passwordColumn.implicitHeight + 40
                radius: 20
                color: AppPalette.surface

                ColumnLayout {
                    id: passwordColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 20
                    spacing: 10

                    RowLayout {
                        spacing: 8
                        MaterialIcon {
                            name: "lock"
                            size: 22
                            color: AppPalette.primaryText
                        }
                        Label {
                            text: "家长验证"
                            color: "white"
                            font.pixelSize: 17
                            font.weight: Font.DemiBold
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "家长可输入密码来暂时解除限制或修改设置"
                        color: AppPalette.muted
                        font.pixelSize: 14
                    }
                    YouthModePasswordField {
                        id: passwordField
                        objectName: "parentPasswordField"
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        label: "家长密码"
                        text: page.controller.password
                        shown: page.controller.passwordShown
                        onEdited: text => page.controller.password = text
                        onEyeClicked: page.controller.passwordShown = !page.controller.passwordShown
                        field.onAccepted: page.controller.verifyParent()
                    }
                }
            }

            // Buttons
            Button {
                id: continueButton
                objectName: "continueButton"
                Accessible.name: "继续使用 (" + page.controller.remainingText + ")"
                visible: !page.controller.timeExceeded
                Layout.topMargin: 24
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                background: Rectangle {
                    radius: 12
                    color: continueButton.down ? AppPalette.primaryPressed : AppPalette.primary
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "play_arrow"
                            size: 24
                            color: "white"
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "继续使用 (" + page.controller.remainingText + ")"
                            color: "white"
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                    }
                }
                onClicked: page.controller.continueInYouthMode()
            }
            Button {
                id: parentButton
                objectName: "parentButton"
                Accessible.name: "家长验证"
                Layout.topMargin: page.controller.timeExceeded ? 24 : 8
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                flat: true
                background: Rectangle {
                    radius: 12
                    color: parentButton.down ? AppPalette.withAlpha(AppPalette.primary, 0.15) : "transparent"
                    border.width: 1.5
                    border.color: AppPalette.primary
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "security"
                            size: 20
                            color: AppPalette.secondary
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "家长验证"
                            color: AppPalette.secondary
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                    }
                }
                onClicked: page.controller.verifyParent()
            }
            Button {
                objectName: "settingsButton"
                Layout.topMargin: 4
                Layout.alignment: Qt.AlignHCenter
                flat: true
                text: "查看青少年模式设置"
                Material.foreground: AppPalette.muted
                font.pixelSize: 14
                onClicked: page.controller.openSettings()
            }

            // Footer
            Label {
                Layout.topMargin: 20
                Layout.alignment: Qt.AlignHCenter
                text: "青少年模式帮助培养健康的使用习惯"
                color: AppPalette.muted
                font.pixelSize: 13
            }
            RowLayout {
                Layout.topMargin: 6
                Layout.alignment: Qt.AlignHCenter
                spacing: 6
                MaterialIcon {
                    name: "info_outline"
                    size: 16
                    color: AppPalette.withAlpha(AppPalette.muted, 0.7)
                }
                Label {
                    text: "适度游戏益脑，沉迷游戏伤身"
                    color: AppPalette.withAlpha(AppPalette.muted, 0.7)
                    font.pixelSize: 12
                }
            }
        }
    }

    YouthModeOptionsSheet {
        id: optionsSheet
        onAllowRequested: page.controller.allowWithoutRestrictions()
        onSettingsRequested: page.controller.openSettings()
        onTurnOffRequested: page.controller.requestTurnOff()
    }

    ConfirmDialog {
        id: turnOffDialog
        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.6)
        }
        Material.background: AppPalette.surface
        objectName: "turnOffDialog"
        title: "关闭青少年模式"
        message: "确定要关闭青少年模式吗？关闭后将移除所有使用限制。"
        danger: true
        onConfirmed: page.controller.confirmTurnOff()
    }

    ParallelAnimation {
        id: entranceAnimation
        NumberAnimation {
            target: page
            property: "entranceOpacity"
            from: 0
            to: 1
            duration: 800
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
        NumberAnimation {
            target: page
            property: "entranceSlide"
            from: 1
            to: 0
            duration: 800
            easing.type: Easing.OutCubic
        }
    }

    Component.onCompleted: {
        page.controller.start();
        entranceAnimation.start();
    }
}
