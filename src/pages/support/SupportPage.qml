pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// Help and feedback. Fixed colours: background #0D1421, cards #1E2746, accent #6C5CE7.
Page {
    id: page
    objectName: "supportPage"

    property SupportPageController controller: SupportPageController {}

    component FormField: ColumnLayout {
        id: formField
        property string label
        property string hint
        property string error
        property alias text: input.text
        property bool multiline: false
        property int inputHints: Qt.ImhNone
        signal edited(string text)

        Layout.fillWidth: true
        spacing: 6

        Label {
            text: formField.label
            color: "white"
            font.pixelSize: 14
            font.weight: Font.Medium
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: formField.multiline ? 6 * 22 + 24 : 48
            radius: 12
            color: AppPalette.raised
            border.width: formField.error.length > 0 ? 1 : (input.activeFocus ? 2 : 0)
            border.color: formField.error.length > 0 ? AppPalette.danger : AppPalette.primary

            TextArea {
                id: input
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                placeholderText: formField.hint
                placeholderTextColor: AppPalette.muted
                Accessible.name: formField.label
                color: "white"
                font.pixelSize: 15
                wrapMode: formField.multiline ? TextEdit.Wrap : TextEdit.NoWrap
                inputMethodHints: formField.inputHints
                verticalAlignment: formField.multiline ? TextEdit.AlignTop : TextEdit.AlignVCenter
                background: null
                Keys.onReturnPressed: event => event.accepted = !formField.multiline
                Keys.onEnterPressed: event => event.accepted = !formField.multiline
                onTextChanged: formField.edited(text)
            }
        }
        Label {
            visible: formField.error.length > 0
            text: formField.error
            color: AppPalette.danger
            font.pixelSize: 12
        }
    }

    component ContactRow: RowLayout {
        id: contactRow
        property string symbol
        property string label
        property string value
        Layout.fillWidth: true
        spacing: 12
        MaterialIcon {
            name: contactRow.symbol
            size: 22
            color: AppPalette.primaryText
        }
        Label {
            text: contactRow.label
            color: AppPalette.muted
            font.pixelSize: 14
            Layout.preferredWidth: 72
        }
        Label {
            Layout.fillWidth: true
            text: contactRow.value
            color: "white"
            font.pixelSize: 14
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        color: AppPalette.background
    }

    header: PageHeader {
        title: "帮助与支持"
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
            spacing: 20

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    text: "联系我们"
                    color: "white"
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
                Label {
                    Layout.fillWidth: true
                    text: "如果您有任何问题或建议，请填写以下表单与我们联系"
                    color: AppPalette.muted
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: form.implicitHeight + 48
                radius: 20
                color: AppPalette.surface

                ColumnLayout {
                    id: form
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 24
                    spacing: 16

                    FormField {
                        objectName: "nameField"
                        label: "姓名"
                        hint: "请输入您的姓名"
                        error: page.controller.nameError
                        text: page.controller.name
                        onEdited: text => page.controller.name = text
                    }
                    FormField {
                        objectName: "emailField"
                        label: "邮箱"
                        hint: "请输入您的邮箱地址"
                        error: page.controller.emailError
                        inputHints: Qt.ImhEmailCharactersOnly
                        text: page.controller.email
                        onEdited: text => page.controller.email = text
                    }
                    FormField {
                        objectName: "subjectField"
                        label: "主题"
                        hint: "请输入反馈主题"
                        error: page.controller.subjectError
                        text: page.controller.subject
                        onEdited: text => page.controller.subject = text
                    }
                    FormField {
                        objectName: "descriptionField"
                        label: "详细描述"
                        hint: "请详细描述您的问题或建议"
                        multiline: true
                        error: page.controller.descriptionError
                        text: page.controller.description
                        onEdited: text => page.controller.description = text
                    }

                    AppButton {
                        objectName: "submitButton"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 52
                        Layout.topMargin: 8
                        enabled: !page.controller.submitting
                        text: page.controller.submitting ? "" : "提交反馈"
                        onClicked: page.controller.submitFeedback()
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            visible: page.controller.submitting
                            running: visible
                            Material.accent: "white"
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: contacts.implicitHeight + 48
                radius: 20
                color: AppPalette.surface

                ColumnLayout {
                    id: contacts
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 24
                    spacing: 16
                    Label {
                        text: "其他联系方式"
                        color: "white"
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                    }
                    ContactRow {
                        symbol: "email"
                        label: "邮箱"
                        value: page.controller.contactEmail
                    }
                    ContactRow {
                        symbol: "language"
                        label: "官方网站"
                        value: page.controller.contactWebsite
                    }
                    ContactRow {
                        symbol: "access_time"
                        label: "服务时间"
                        value: "周一至周五 9:00-18:00"
                    }
                }
            }
        }
    }
}
