pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// The account in detail. Fixed colours: background #0D1421, cards #1E2746, accent #6C5CE7.
Page {
    id: page
    objectName: "personalInfoPage"

    property PersonalInfoController controller: PersonalInfoController {
        onLogoutConfirmationRequested: logoutDialog.open()
    }

    function showEditNickname() {
        nicknameDialog.openWith(controller.nickname);
    }

    function showEditBio() {
        bioDialog.openWith(controller.user.bio);
    }

    component InfoCard: Rectangle {
        id: infoCard
        property string label
        property string value
        property bool editable: false
        signal edit

        Layout.fillWidth: true
        Layout.preferredHeight: Math.max(72, cardRow.implicitHeight + 32)
        radius: 16
        color: AppPalette.surface

        RowLayout {
            id: cardRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 20
            anchors.rightMargin: 8
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    text: infoCard.label
                    color: AppPalette.muted
                    font.pixelSize: 13
                }
                Label {
                    Layout.fillWidth: true
                    text: infoCard.value
                    color: "white"
                    font.pixelSize: 16
                    wrapMode: Text.Wrap
                }
            }
            ToolButton {
                visible: infoCard.editable
                Accessible.name: "编辑"
                Accessible.description: infoCard.label
                contentItem: MaterialIcon {
                    name: "edit"
                    size: 20
                    color: AppPalette.primaryText
                }
                onClicked: infoCard.edit()
            }
        }
    }

    background: Rectangle {
        color: AppPalette.background
    }

    header: PageHeader {
        title: "个人信息"
        color: AppPalette.primary
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !page.controller.loaded
        running: visible
        Material.accent: AppPalette.primary
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: page.controller.loaded
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(720, flick.width - 48)
            x: (flick.width - width) / 2
            y: 24
            spacing: 16

            // 1. Avatar and name
            ColumnLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 8
                spacing: 12

                Item {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 100
                    Layout.preferredHeight: 100
                    VipAnimatedAvatar {
                        objectName: "avatar"
                        size: 100
                        user: page.controller.user
                        avatarUrl: page.controller.user.avatar
                        Accessible.role: Accessible.Button
                        Accessible.name: "更换头像"
                        Accessible.description: "头像"
                        Accessible.onPressAction: page.controller.pickImage()
                        onTap: page.controller.pickImage()
                    }
                    Rectangle {
                        objectName: "editAvatarBadge"
                        width: 30
                        height: 30
                        radius: 15
                        x: 100 - width + 2
                        y: 100 - height + 2
                        color: AppPalette.primary
                        border.width: 2
                        border.color: AppPalette.background
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: "edit"
                            size: 16
                            color: "white"
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            Accessible.role: Accessible.Button
                            Accessible.name: "更换头像"
                            Accessible.onPressAction: page.controller.pickImage()
                            onClicked: page.controller.pickImage()
                        }
                    }
                }
                // Filling, so the column itself can take the page's width and centre the avatar.
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: page.controller.user.displayName
                    color: "white"
                    font.pixelSize: 22
                    font.weight: Font.Bold
                }
                Label {
                    objectName: "vipLevelLine"
                    visible: page.controller.vipActive
                    Layout.alignment: Qt.AlignHCenter
                    text: page.controller.vipLevelText
                    color: page.controller.vipFirstColor
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
            }

            // 2. VIP card
            Item {
                id: vipCard
                objectName: "vipCard"
                // Dark text on the light gradients (gold, silver, bronze, pink), white on the
                // dark ones: whichever reads at both ends of the level's gradient.
                readonly property color ink: page.controller.vipActive ? AppPalette.readableOnGradient(page.controller.vipFirstColor, page.controller.vipSecondColor) : "white"
                Layout.fillWidth: true
                Layout.preferredHeight: vipContent.implicitHeight + 40

                Rectangle {
                    id: vipShape
                    anchors.fill: parent
                    radius: 16
                    color: AppPalette.surface
                    visible: !page.controller.vipActive
                }
                DiagonalGradient {
                    anchors.fill: parent
                    visible: page.controller.vipActive
                    radius: 16
                    startColor: page.controller.vipFirstColor
                    endColor: page.controller.vipSecondColor
                }

                ColumnLayout {
                    id: vipContent
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    spacing: 12
                    Label {
                        text: "VIP状态"
                        color: page.controller.vipActive ? vipCard.ink : AppPalette.muted
                        font.pixelSize: 13
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 14
                        MaterialIcon {
                            name: page.controller.vipActive ? "diamond" : "person"
                            size: 32
                            color: page.controller.vipActive ? vipCard.ink : AppPalette.primary
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "vipValue"
                                Layout.fillWidth: true
                                text: page.controller.vipActive ? page.controller.vipLevelText : "普通用户"
                                color: vipCard.ink
                                font.pixelSize: 20
                                font.weight: Font.Bold
                            }
                            Label {
                                objectName: "vipStatus"
                                text: page.controller.vipActive ? page.controller.vipStatusText : "升级VIP享受更多特权"
                                color: page.controller.vipActive ? vipCard.ink : AppPalette.muted
                                font.pixelSize: 13
                            }
                        }
                        MaterialIcon {
                            visible: page.controller.vipActive
                            name: "star"
                            size: 28
                            color: vipCard.ink
                        }
                    }
                }
            }

            // 3. to 6.
            InfoCard {
                objectName: "nicknameCard"
                label: "昵称"
                value: page.controller.user.nickname
                editable: true
                onEdit: page.showEditNickname()
            }
            InfoCard {
                objectName: "phoneCard"
                label: "手机号"
                value: page.controller.phoneText
            }
            InfoCard {
                objectName: "idCard"
                label: "ID"
                value: page.controller.displayIdText
            }
            InfoCard {
                objectName: "bioCard"
                label: "个人简介"
                value: page.controller.user.bio
                editable: true
                onEdit: page.showEditBio()
            }

            // 7. Sign-out
            AppButton {
                objectName: "logoutButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                Layout.topMargin: 16
                color: AppPalette.danger
                iconName: "exit_to_app"
                text: "退出登录"
                onClicked: page.controller.handleLogout()
            }
        }
    }

    AppDialog {
        id: nicknameDialog
        objectName: "nicknameDialog"

        function openWith(text) {
            nicknameField.text = text;
            open();
            nicknameField.forceActiveFocus();
        }

        title: "编辑昵称"
        width: Math.min(440, page.width - 48)
        rejectText: "取消"
        acceptText: "保存"
        acceptCloses: false
        onAcceptClicked: {
            if (page.controller.saveNickname(nicknameField.text))
                nicknameDialog.close();
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            // A label of its own: Material's placeholder does not float under Qt 6.4, and the
            // field always opens filled.
            Label {
                text: "昵称"
                opacity: 0.7
                font.pixelSize: 13
            }
            TextField {
                id: nicknameField
                objectName: "nicknameField"
                Layout.fillWidth: true
                Accessible.name: "昵称"
                maximumLength: 20
                Material.accent: AppPalette.primary
            }
            Label {
                Layout.alignment: Qt.AlignRight
                text: nicknameField.length + "/20"
                opacity: 0.7
                font.pixelSize: 12
            }
        }
    }

    AppDialog {
        id: bioDialog
        objectName: "bioDialog"

        function openWith(text) {
            bioField.text = text;
            open();
            bioField.forceActiveFocus();
        }

        title: "编辑简介"
        width: Math.min(480, page.width - 48)
        rejectText: "取消"
        acceptText: "保存"
        acceptCloses: false
        onAcceptClicked: {
            if (page.controller.saveBio(bioField.text))
                bioDialog.close();
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                text: "个人简介"
                opacity: 0.7
                font.pixelSize: 13
            }
            FontMetrics {
                id: bioMetrics
                font: bioField.font
            }
            // Three lines tall; a longer text scrolls inside.
            ScrollView {
                objectName: "bioScroll"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.ceil(3 * bioMetrics.lineSpacing) + bioField.topPadding + bioField.bottomPadding
                clip: true
                TextArea {
                    id: bioField
                    objectName: "bioField"
                    wrapMode: TextEdit.Wrap
                    Accessible.name: "个人简介"
                    Material.accent: AppPalette.primary
                    onTextChanged: {
                        if (length > 100) {
                            const position = cursorPosition;
                            text = text.substring(0, 100);
                            cursorPosition = Math.min(position, 100);
                        }
                    }
                }
            }
            Label {
                Layout.alignment: Qt.AlignRight
                text: bioField.length + "/100"
                opacity: 0.7
                font.pixelSize: 12
            }
        }
    }

    ConfirmDialog {
        id: logoutDialog
        objectName: "logoutDialog"
        title: "确认退出"
        message: "确定要退出登录吗？"
        confirmText: "退出"
        danger: true
        onConfirmed: page.controller.confirmLogout()
    }

    ImagePickerDialog {}
}
