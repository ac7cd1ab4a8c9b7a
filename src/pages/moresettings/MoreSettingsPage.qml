pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// Further settings: the account deletion request.
Page {
    id: page
    objectName: "moreSettingsPage"

    property MoreSettingsController controller: MoreSettingsController {}

    function showDeleteAccountDialog() {
        deleteDialog.open();
    }

    background: Rectangle {
        color: AppPalette.background
    }

    header: PageHeader {
        title: "更多设置"
        color: AppPalette.primary
    }

    ColumnLayout {
        width: Math.min(720, page.width - 48)
        x: (page.width - width) / 2
        y: 24
        spacing: 12

        Rectangle {
            objectName: "deleteAccountRow"
            Layout.fillWidth: true
            Layout.preferredHeight: 76
            radius: 16
            color: deleteArea.containsMouse ? AppPalette.raised : AppPalette.surface

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 16
                spacing: 16
                MaterialIcon {
                    name: "delete_forever"
                    size: 26
                    color: AppPalette.danger
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        Layout.fillWidth: true
                        text: "注销账号"
                        color: "white"
                        font.pixelSize: 16
                        font.weight: Font.Medium
                    }
                    Label {
                        text: "永久删除您的账号和数据"
                        color: AppPalette.muted
                        font.pixelSize: 13
                    }
                }
                MaterialIcon {
                    name: "chevron_right"
                    size: 22
                    color: AppPalette.muted
                }
            }
            MouseArea {
                id: deleteArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                Accessible.role: Accessible.Button
                Accessible.name: "注销账号"
                Accessible.description: "永久删除您的账号和数据"
                Accessible.onPressAction: page.showDeleteAccountDialog()
                onClicked: page.showDeleteAccountDialog()
            }
        }
    }

    ConfirmDialog {
        id: deleteDialog
        objectName: "deleteAccountDialog"
        title: "确认注销账号"
        message: "您确定要注销您的账号吗？\n\n此操作不可逆，您的所有数据将在7天后被永久删除。在这7天内，您可以通过重新登录来恢复您的账号。"
        confirmText: "确认注销"
        danger: true
        onConfirmed: page.controller.requestAccountDeletion()
    }
}
