pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// The identity check: the form (validated on submission only) or the verified card, then the
// information card.
FocusScope {
    id: page
    objectName: "realNamePage"

    property RealNameVerificationPageController controller: RealNameVerificationPageController {}

    Rectangle {
        anchors.fill: parent
        color: AppPalette.background
    }

    PageHeader {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56
        title: "实名认证"
    }

    BusyIndicator {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        visible: page.controller.loading
        running: visible
        Material.accent: AppPalette.primary
    }

    Flickable {
        id: scroller
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !page.controller.loading
        contentWidth: width
        contentHeight: body.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: Math.max(24, (scroller.width - width) / 2)
            y: 24
            width: Math.min(720, scroller.width - 48)
            spacing: 24

            // The form.
            Card {
                objectName: "verificationForm"
                visible: !page.controller.verified
                Layout.fillWidth: true

                Label {
                    text: "实名认证"
                    color: "white"
                    font.pixelSize: 22
                    font.weight: Font.Bold
                }
                Label {
                    Layout.fillWidth: true
                    text: "根据相关法规，未满18岁用户无法下载游戏。请提供真实有效的身份信息进行认证。"
                    color: AppPalette.muted
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    lineHeight: 1.4
                }
                FormField {
                    id: nameField
                    objectName: "nameField"
                    Layout.topMargin: 8
                    label: "真实姓名"
                    hint: "请输入身份证上的真实姓名"
                    icon: "person"
                    error: page.controller.nameError
                    text: page.controller.name
                    onTextEdited: page.controller.name = text
                    onAccepted: idField.focusInput()
                }
                FormField {
                    id: idField
                    objectName: "idField"
                    label: "身份证号"
                    hint: "请输入18位身份证号码"
                    icon: "badge"
                    error: page.controller.idNumberError
                    text: page.controller.idNumber
                    onTextEdited: page.controller.idNumber = text
                    onAccepted: page.controller.submitVerification()
                }
                AppButton {
                    objectName: "submitButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.preferredHeight: 52
                    enabled: !page.controller.submitting
                    text: page.controller.submitting ? "" : "提交认证"
                    onClicked: page.controller.submitVerification()

                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 26
                        height: 26
                        visible: page.controller.submitting
                        running: visible
                        Material.accent: "white"
                    }
                }
            }

            // The verified card.
            Card {
                objectName: "verifiedCard"
                visible: page.controller.verified
                Layout.fillWidth: true
                accent: AppPalette.success

                RowLayout {
                    spacing: 12
                    MaterialIcon {
                        name: "verified_user"
                        color: AppPalette.success
                        size: 32
                    }
                    Label {
                        text: "实名认证已完成"
                        color: AppPalette.success
                        font.pixelSize: 20
                        font.weight: Font.Bold
                    }
                }
                Label {
                    Layout.topMargin: 4
                    text: "姓名: \u2068" + page.controller.verifiedName + "\u2069"
                    color: "white"
                    font.pixelSize: 16
                }
                Label {
                    text: "身份证: " + page.controller.verifiedIdNumber
                    color: "white"
                    font.pixelSize: 16
                }
                Rectangle {
                    objectName: "underageBadge"
                    visible: page.controller.underage
                    Layout.topMargin: 4
                    implicitWidth: badgeRow.implicitWidth + 24
                    implicitHeight: badgeRow.implicitHeight + 12
                    radius: 8
                    color: AppPalette.withAlpha(AppPalette.warning, 0.15)
                    border.color: AppPalette.withAlpha(AppPalette.warning, 0.5)
                    Row {
                        id: badgeRow
                        anchors.centerIn: parent
                        spacing: 6
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "warning"
                            color: AppPalette.warning
                            size: 18
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "未满18岁，无法下载游戏"
                            color: AppPalette.warning
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }

            // The information card.
            Card {
                objectName: "infoCard"
                Layout.fillWidth: true
                RowLayout {
                    spacing: 8
                    MaterialIcon {
                        name: "info_outline"
                        color: AppPalette.accent
                        size: 22
                    }
                    Label {
                        text: "温馨提示"
                        color: "white"
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                    }
                }
                Repeater {
                    model: ["✓ 我们的服务不会存储您的姓名、身份证号等敏感信息，仅用于验证。", "✓ 认证信息仅用于年龄验证，不会用于其他用途", "✓ 根据相关法规，未满18岁用户无法下载游戏", "✓ 认证完成后，您可以正常使用所有功能"]
                    delegate: Label {
                        required property string modelData
                        Layout.fillWidth: true
                        text: modelData
                        color: AppPalette.muted
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }

    component Card: Rectangle {
        id: cardRoot
        default property alias content: cardColumn.data
        property color accent: "transparent"
        implicitHeight: cardColumn.implicitHeight + 48
        radius: 16
        color: AppPalette.surface
        border.width: cardRoot.accent.a > 0 ? 1 : 0
        border.color: Qt.rgba(cardRoot.accent.r, cardRoot.accent.g, cardRoot.accent.b, 0.4)
        ColumnLayout {
            id: cardColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 24
            spacing: 12
        }
    }

    component FormField: ColumnLayout {
        id: fieldRoot
        property string label
        property string hint
        property string icon
        property string error
        property alias text: input.text
        signal textEdited
        signal accepted
        Layout.fillWidth: true
        spacing: 6

        Label {
            text: fieldRoot.label
            color: AppPalette.muted
            font.pixelSize: 13
        }
        TextField {
            id: input
            Layout.fillWidth: true
            leftPadding: 44
            placeholderText: fieldRoot.hint
            Accessible.name: fieldRoot.label
            placeholderTextColor: AppPalette.faint
            color: "white"
            font.pixelSize: 16
            selectByMouse: true
            Material.accent: AppPalette.primary
            background: Rectangle {
                implicitHeight: 48
                radius: 12
                color: AppPalette.raised
                border.width: input.activeFocus || fieldRoot.error.length > 0 ? 2 : 1
                border.color: fieldRoot.error.length > 0 ? AppPalette.danger : (input.activeFocus ? AppPalette.primary : Qt.rgba(1, 1, 1, 0.08))
            }
            onTextEdited: fieldRoot.textEdited()
            onAccepted: fieldRoot.accepted()
            MaterialIcon {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: fieldRoot.icon
                size: 20
                color: AppPalette.muted
            }
        }
        Label {
            visible: fieldRoot.error.length > 0
            text: fieldRoot.error
            color: AppPalette.danger
            font.pixelSize: 12
        }
        function focusInput() {
            input.forceActiveFocus();
        }
    }

    Component.onCompleted: page.controller.loadVerificationStatus()
}
