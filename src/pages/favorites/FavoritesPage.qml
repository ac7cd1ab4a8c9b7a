pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// The favourites section of the main frame. The frame keeps it alive while other sections
// are in view, so it reloads whenever it is shown anew.
Item {
    id: page
    objectName: "favoritesPage"

    // The user asks to discover games: the frame shows its home section.
    signal explore

    property FavoritesPageController controller: FavoritesPageController {}

    // Whether the user can see the section: the frame's pager puts it out of view, a screen
    // pushed on top hides the whole frame.
    readonly property bool inSection: parent && parent.parent && parent.parent.inView !== undefined ? parent.parent.inView : true
    readonly property bool shown: visible && inSection
    onShownChanged: if (shown) controller.loadFavorites()

    // 0..1: the header's title entrance, once.
    property real entrance: 0
    NumberAnimation on entrance {
        from: 0
        to: 1
        duration: 800
        easing.type: Easing.OutQuart
    }

    Component.onCompleted: controller.loadFavorites()

    Rectangle {
        anchors.fill: parent
        color: AppPalette.background
    }

    GridView {
        id: grid
        objectName: "favoritesGrid"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        // As many cards of about 200 as fit, 16 apart, each cell 0.7 times as wide as high,
        // with 16 pixels of margin, widened to fill the page; the last column's gap is the
        // right margin.
        // Never narrower than one card: a view narrower than its margins lays out forever.
        width: Math.max(parent.width, AppPalette.cardWidth + 48)
        leftMargin: 16
        boundsBehavior: Flickable.DragAndOvershootBounds
        cellWidth: AppPalette.gridCellWidth(width - 32, 16, AppPalette.cardWidth)
        cellHeight: (cellWidth - 16) / 0.7 + 16
        // The arrows move through the cards; the focus goes with the current one.
        keyNavigationEnabled: true
        reuseItems: true
        model: page.controller.model
        // Room for the expanded page header and the count line above the first row.
        topMargin: 120 + 56
        // The games arrive after the view was laid out empty: start at the top.
        onCountChanged: {
            if (!moving)
                contentY = -topMargin;
        }
        // Room below the last row. A margin, not a footer: a footer component of this bound
        // file is not ready when the view builds it on a model reset (Qt 6.4).
        bottomMargin: 100
        delegate: Item {
            id: cell
            required property int index
            required property var game
            readonly property bool isCurrent: GridView.isCurrentItem
            onIsCurrentChanged: {
                if (isCurrent && grid.activeFocus && !gridCard.activeFocus)
                    gridCard.forceActiveFocus(Qt.TabFocusReason);
            }
            width: grid.cellWidth
            height: grid.cellHeight

            GridView.onPooled: {
                appear.stop();
                cardFrame.opacity = 1;
                cardFrame.scale = 1;
            }

            Item {
                id: cardFrame
                width: parent.width - 16
                height: parent.height - 16
                opacity: 0
                scale: 0.5
                Component.onCompleted: appear.start()
                SequentialAnimation {
                    id: appear
                    PauseAnimation {
                        // A cell being removed has no index (-1).
                        duration: Math.min(Math.max(cell.index, 0), 10) * 80
                    }
                    ParallelAnimation {
                        NumberAnimation {
                            target: cardFrame
                            property: "opacity"
                            to: 1
                            duration: 600
                            easing.type: Easing.OutCubic
                        }
                        NumberAnimation {
                            target: cardFrame
                            property: "scale"
                            to: 1
                            duration: 600
                            easing.type: Easing.OutBack
                        }
                    }
                }

                GameCard {
                    id: gridCard
                    onActiveFocusChanged: {
                        if (activeFocus)
                            grid.currentIndex = cell.index;
                    }
                    anchors.fill: parent
                    game: cell.game
                }

                // At the top left: the top right corner holds the card's "精选" badge.
                Rectangle {
                    objectName: "removeFavoriteButton"
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.margins: 8
                    width: 28
                    height: 28
                    radius: 8
                    color: Qt.rgba(0, 0, 0, 0.7)
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "close"
                        color: "white"
                        size: 18
                    }
                    MouseArea {
                        id: removeArea
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        Accessible.role: Accessible.Button
                        Accessible.name: "取消收藏"
                        Accessible.description: cell.game.spokenName
                        Accessible.onPressAction: removeArea.clicked(null)
                        onClicked: {
                            removeDialog.gameId = cell.game.id;
                            // The name isolated, so that a right-to-left name keeps the sentence's order.
                            removeDialog.message = "确定要取消收藏 \"\u2068" + cell.game.name + "\u2069\" 吗？";
                            removeDialog.open();
                        }
                    }
                }
            }
        }
    }

        // The count line scrolls with the grid, just above its first row.
        RowLayout {
            id: countRow
            visible: page.controller.count > 0
            x: 16
            width: grid.width - 32
            y: -grid.contentY - 56 + 8
            height: 40
            Label {
                objectName: "favoritesCount"
                text: page.controller.countText
                color: AppPalette.muted
                font.pixelSize: 14
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "clearFavoritesButton"
                Accessible.name: "清空收藏"
                contentItem: Row {
                    spacing: 4
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "clear_all"
                        color: AppPalette.danger
                        size: 18
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "清空收藏"
                        color: AppPalette.danger
                        font.pixelSize: 14
                    }
                }
                onClicked: clearDialog.open()
            }
        }

    // Without favourites: an invitation to look around.
    ColumnLayout {
        id: emptyView
        objectName: "favoritesEmpty"
        visible: page.controller.count === 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 60
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 120
            height: 120
            radius: 30
            color: AppPalette.withAlpha(AppPalette.primary, 0.15)
            MaterialIcon {
                anchors.centerIn: parent
                name: "favorite_border"
                color: AppPalette.secondary
                size: 60
            }
            EmptyEntrance {
                order: 0
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            text: "还没有收藏任何游戏"
            color: "white"
            font.pixelSize: 20
            font.weight: Font.DemiBold
            EmptyEntrance {
                order: 1
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: "去探索更多精彩游戏吧！"
            color: AppPalette.muted
            font.pixelSize: 14
            EmptyEntrance {
                order: 2
            }
        }
        Button {
            objectName: "exploreButton"
            Accessible.name: "去发现"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 32
            topInset: 0
            bottomInset: 0
            leftPadding: 28
            rightPadding: 28
            implicitHeight: 48
            font.capitalization: Font.MixedCase
            contentItem: Row {
                spacing: 8
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "explore"
                    color: "white"
                    size: 20
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "去发现"
                    color: "white"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
            }
            background: Rectangle {
                radius: 24
                color: parent.down ? AppPalette.primaryPressed : AppPalette.primary
            }
            onClicked: page.explore()
            EmptyEntrance {
                order: 3
            }
        }
    }

    // The header: 120 high at the top, down to a 56-high bar once the grid moves under it.
    Rectangle {
        id: header
        objectName: "favoritesHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Math.max(56, 120 - Math.max(0, grid.contentY + grid.topMargin))
        color: AppPalette.background

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            spacing: 12
            opacity: page.entrance
            transform: Translate {
                y: 20 * (1 - page.entrance)
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 10
                color: AppPalette.heart
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "favorite"
                    color: "white"
                    size: 20
                }
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "我的收藏"
                color: "white"
                font.pixelSize: 24
                font.weight: Font.Bold
            }
        }

        ToolButton {
            objectName: "sortButton"
            visible: page.controller.count > 0
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 4
            Accessible.name: "排序"
            contentItem: MaterialIcon {
                name: "sort"
                color: "white"
            }
            onClicked: sortSheet.open()
        }
    }

    DarkConfirmDialog {
        id: removeDialog
        objectName: "removeFavoriteDialog"
        property double gameId: 0
        title: "取消收藏"
        danger: true
        onConfirmed: page.controller.removeFavorite(gameId)
    }

    DarkConfirmDialog {
        id: clearDialog
        objectName: "clearFavoritesDialog"
        title: "清空收藏"
        message: "确定要清空所有收藏的游戏吗？此操作不可撤销。"
        danger: true
        iconName: "warning"
        iconColor: AppPalette.warning
        onConfirmed: page.controller.clearFavorites()
    }

    BottomSheet {
        id: sortSheet
        objectName: "sortSheet"
        title: "排序方式"

        Repeater {
            model: [
                { title: "收藏时间", subtitle: "最近收藏的在前", icon: "schedule", order: FavoritesPageController.ByFavoriteTime },
                { title: "评分", subtitle: "评分高的在前", icon: "star", order: FavoritesPageController.ByRating },
                { title: "下载量", subtitle: "下载量多的在前", icon: "download", order: FavoritesPageController.ByDownloads },
                { title: "名称", subtitle: "按字母顺序排序", icon: "sort_by_alpha", order: FavoritesPageController.ByName }
            ]
            delegate: ItemDelegate {
                id: sortRow
                required property var modelData
                width: parent ? parent.width : 0
                height: 64
                contentItem: RowLayout {
                    spacing: 16
                    Rectangle {
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        radius: 10
                        color: AppPalette.withAlpha(AppPalette.primary, 0.15)
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: sortRow.modelData.icon
                            color: AppPalette.primaryText
                            size: 22
                        }
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Label {
                            Layout.fillWidth: true
                            text: sortRow.modelData.title
                            color: "white"
                            font.pixelSize: 16
                        }
                        Label {
                            Layout.fillWidth: true
                            text: sortRow.modelData.subtitle
                            color: AppPalette.muted
                            font.pixelSize: 12
                        }
                    }
                }
                onClicked: {
                    sortSheet.close();
                    page.controller.sortBy(sortRow.modelData.order);
                }
            }
        }
    }

    // The empty view's items come in one after another, sliding up while fading in.
    component EmptyEntrance: Item {
        id: entranceRoot
        property int order
        property Item target: parent
        Component.onCompleted: {
            target.opacity = 0;
            target.transform = [entranceTranslate];
            slide.start();
        }
        SequentialAnimation {
            id: slide
            PauseAnimation {
                duration: entranceRoot.order * 100
            }
            ParallelAnimation {
                NumberAnimation {
                    target: entranceRoot.target
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: 600
                    easing.type: Easing.OutCubic
                }
                NumberAnimation {
                    target: entranceTranslate
                    property: "y"
                    from: 30
                    to: 0
                    duration: 600
                    easing.type: Easing.OutCubic
                }
            }
        }
        Translate {
            id: entranceTranslate
        }
    }

    // This page keeps its dark surfaces in the light theme too.
    component DarkConfirmDialog: ConfirmDialog {
        dark: true
    }
}
