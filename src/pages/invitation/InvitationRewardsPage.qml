pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// Invitations: statistics, the link and its sharing, the rewards. Fixed colours: background
// #0D1421, cards #1E2746, accent #6C5CE7.
Page {
    id: page
    objectName: "invitationRewardsPage"

    // The text on the gold statistics card: dark, as white measures 1.4 to 1 on the gold.
    readonly property color statisticsInk: AppPalette.readableOnGradient(AppPalette.gold, AppPalette.amber)
    property InvitationRewardsController controller: InvitationRewardsController {
        onShareDialogRequested: shareDialog.open()
    }

    component Card: Rectangle {
        default property alias content: cardColumn.data
        Layout.fillWidth: true
        Layout.preferredHeight: cardColumn.implicitHeight + 48
        radius: 20
        color: AppPalette.surface
        ColumnLayout {
            id: cardColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 24
            spacing: 16
        }
    }

    component CardTitle: RowLayout {
        id: cardTitle
        property string symbol
        property string title
        spacing: 10
        MaterialIcon {
            name: cardTitle.symbol
            size: 24
            color: AppPalette.primaryText
        }
        Label {
            text: cardTitle.title
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
    }

    component Figure: Column {
        id: figure
        property string value
        property string label
        property color ink: "white"
        spacing: 4
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: figure.value
            color: figure.ink
            font.pixelSize: 30
            font.weight: Font.Bold
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: figure.label
            color: figure.ink
            opacity: 0.9
            font.pixelSize: 13
        }
    }

    component RewardItem: RowLayout {
        id: reward
        property string symbol
        property string title
        property string body
        Layout.fillWidth: true
        spacing: 14
        Label {
            Layout.alignment: Qt.AlignTop
            text: reward.symbol
            font.pixelSize: 24
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: reward.title
                color: "white"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: reward.body
                color: AppPalette.muted
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }

    // A button of the link card: filled in the accent colour, or outlined.
    component CardButton: AbstractButton {
        id: cardButton
        property string symbol
        property bool outlined: false
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.preferredHeight: 48
        hoverEnabled: true
        background: Rectangle {
            radius: 12
            color: cardButton.outlined ? (cardButton.hovered ? AppPalette.withAlpha(AppPalette.primary, 0.12) : "transparent")
                                       : (cardButton.down ? AppPalette.primaryPressed : (cardButton.hovered ? AppPalette.primaryHovered : AppPalette.primary))
            border.width: cardButton.outlined ? 1 : 0
            border.color: AppPalette.primary
        }
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 8
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: cardButton.symbol
                    size: 20
                    color: cardButton.outlined ? AppPalette.secondary : "white"
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: cardButton.text
                    color: cardButton.outlined ? AppPalette.secondary : "white"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    background: Rectangle {
        color: AppPalette.background
    }

    header: PageHeader {
        title: "邀请有礼"
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: page.controller.loading
        running: visible
        Material.accent: AppPalette.primary
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: !page.controller.loading
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        // Pull down past the top to reload.
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        onDragEnded: if (contentY < -72) page.controller.loadData()

        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            y: -flick.contentY - 44
            visible: flick.contentY < -8
            name: "refresh"
            size: 28
            color: AppPalette.primaryText
            rotation: Math.min(360, -flick.contentY * 4)
            opacity: Math.min(1, -flick.contentY / 72)
        }

        ColumnLayout {
            id: column
            width: Math.min(720, flick.width - 48)
            x: (flick.width - width) / 2
            y: 16
            spacing: 20

            // Statistics
            Rectangle {
                objectName: "statisticsCard"
                visible: page.controller.hasStatistics
                Layout.fillWidth: true
                Layout.preferredHeight: statistics.implicitHeight + 48
                radius: 20
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop {
                        position: 0
                        color: AppPalette.gold
                    }
                    GradientStop {
                        position: 1
                        color: AppPalette.amber
                    }
                }
                ColumnLayout {
                    id: statistics
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 24
                    spacing: 18
                    RowLayout {
                        spacing: 10
                        MaterialIcon {
                            name: "card_giftcard"
                            size: 26
                            color: page.statisticsInk
                        }
                        Label {
                            text: "邀请统计"
                            color: page.statisticsInk
                            font.pixelSize: 18
                            font.weight: Font.Bold
                        }
                    }
                    Row {
                        id: figures
                        Layout.fillWidth: true
                        Figure {
                            value: page.controller.totalInvitesText
                            label: "总邀请"
                            ink: page.statisticsInk
                            width: figures.width / 3
                        }
                        Figure {
                            value: page.controller.completedInvitesText
                            label: "成功邀请"
                            ink: page.statisticsInk
                            width: figures.width / 3
                        }
                        Figure {
                            value: page.controller.totalVipDaysText
                            label: "获得VIP天数"
                            ink: page.statisticsInk
                            width: figures.width / 3
                        }
                    }
                }
            }

            // The link
            Card {
                objectName: "linkCard"
                CardTitle {
                    symbol: "share"
                    title: "我的邀请链接"
                }
                CardButton {
                    objectName: "createButton"
                    visible: !page.controller.hasLink
                    Layout.preferredHeight: 52
                    symbol: "add"
                    text: "创建邀请链接"
                    onClicked: page.controller.createInvitation()
                }
                Rectangle {
                    visible: page.controller.hasLink
                    Layout.fillWidth: true
                    Layout.preferredHeight: 52
                    radius: 12
                    color: AppPalette.raised
                    border.width: 1
                    border.color: AppPalette.withAlpha(AppPalette.primary, 0.5)
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 4
                        Label {
                            objectName: "linkText"
                            Layout.fillWidth: true
                            text: page.controller.inviteUrl
                            color: "white"
                            font.pixelSize: 14
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        ToolButton {
                            objectName: "copyLinkButton"
                            Accessible.name: "复制链接"
                            contentItem: MaterialIcon {
                                name: "content_copy"
                                size: 20
                                color: AppPalette.primaryText
                            }
                            onClicked: page.controller.copyLink()
                        }
                    }
                }
                RowLayout {
                    visible: page.controller.hasLink
                    Layout.fillWidth: true
                    spacing: 12
                    CardButton {
                        objectName: "shareButton"
                        symbol: "share"
                        text: "分享邀请"
                        onClicked: page.controller.shareInvitation()
                    }
                    CardButton {
                        objectName: "renewButton"
                        outlined: true
                        symbol: "refresh"
                        text: "生成新链接"
                        onClicked: page.controller.createInvitation()
                    }
                }
            }

            // Rewards
            Card {
                CardTitle {
                    symbol: "info_outline"
                    title: "奖励说明"
                }
                RewardItem {
                    symbol: "🎁"
                    title: "邀请成功奖励"
                    body: "邀请人和被邀请人都获得1年VIP"
                }
                RewardItem {
                    symbol: "⭐"
                    title: "VIP特权"
                    body: "无限制下载游戏、去除广告、专属头像"
                }
                RewardItem {
                    symbol: "🔄"
                    title: "自动续期"
                    body: "如果已有VIP，自动延长1年有效期"
                }
                RewardItem {
                    symbol: "🎯"
                    title: "邀请无限"
                    body: "可以邀请无限个好友，获得更多VIP时长"
                }
            }
        }
    }

    AppDialog {
        id: shareDialog
        objectName: "shareDialog"
        title: "分享邀请"
        width: Math.min(480, page.width - 48)
        rejectText: "取消"
        acceptText: "复制"

        Label {
            text: "复制以下内容分享给好友："
            color: shareDialog.secondaryTextColor
            font.pixelSize: 14
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: shareText.implicitHeight + 24
            radius: 12
            color: AppPalette.withAlpha(shareDialog.textColor, 0.06)
            Label {
                id: shareText
                objectName: "shareText"
                anchors.fill: parent
                anchors.margins: 12
                text: page.controller.shareText
                color: shareDialog.textColor
                wrapMode: Text.WrapAnywhere
                font.pixelSize: 14
                lineHeight: 1.3
            }
        }
        onAccepted: page.controller.copyShareText()
    }
}
