pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Lumora

// The categories section: a collapsing header, the sidebar of the eleven categories with their
// counts, and the games of the selected one (or of all) as a grid of cards.
Item {
    id: page
    objectName: "categoriesPage"

    property CategoriesPageController controller: CategoriesPageController {}
    property EntranceClock clock: EntranceClock {}
    // The header title's entrance, 0 to 1 over 800 ms.
    property real headerAnimation: 0

    readonly property real boxHeight: Math.max(240, (Window.window ? Window.window.height : height) - 200)

    NumberAnimation on headerAnimation {
        from: 0
        to: 1
        duration: 800
        easing.type: Easing.OutQuart
    }

    Component.onCompleted: clock.start(Window.window)

    Rectangle {
        anchors.fill: parent
        color: AppPalette.background
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: 120 + page.boxHeight
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true

        Item {
            id: box
            x: 16
            y: 120
            width: scroller.width - 32
            height: page.boxHeight

            // Sidebar
            Column {
                id: sidebar
                width: 280
                height: parent.height
                spacing: 16

                // The page's title above already says "游戏分类" with the same badge: the
                // sidebar keeps only its invitation line.
                Label {
                    objectName: "categoriesSidebarHeading"
                    leftPadding: 4
                    // As tall as the panel's heading beside it, so the list and the grid start level.
                    height: 44
                    verticalAlignment: Text.AlignVCenter
                    text: "选择您喜欢的游戏类型"
                    color: AppPalette.muted
                    font.pixelSize: 14
                }

                ListView {
                    id: entries
                    objectName: "categoryEntries"
                    width: parent.width
                    height: parent.height - y
                    spacing: 8
                    clip: true
                    topMargin: 4
                    bottomMargin: 4
                    leftMargin: 4
                    rightMargin: 4
                    boundsBehavior: Flickable.DragAndOvershootBounds
                    model: GameCategories.all
                    delegate: Item {
                        id: entry
                        required property int index
                        required property var modelData
                        property bool animated: false
                        readonly property real entrance: animated ? page.clock.progress(page.clock.time, page.clock.stagger(index, 300), 300) : 1
                        width: entries.width - 8
                        height: 72
                        opacity: entrance
                        Component.onCompleted: animated = page.clock.open

                        CategoryListItem {
                            width: parent.width
                            height: parent.height
                            x: -(1 - entry.entrance) * 50
                            category: entry.modelData
                            gameCount: page.controller.counts[entry.index] ?? 0
                            isSelected: page.controller.selectedCategory === entry.modelData.code
                            onTapped: page.controller.toggle(entry.modelData.code)
                        }
                    }
                }
            }

            // Games panel
            Item {
                id: panel
                anchors.left: sidebar.right
                anchors.leftMargin: 24
                anchors.right: parent.right
                height: parent.height

                Item {
                    id: panelHeading
                    width: parent.width
                    height: 56

                    Rectangle {
                        id: panelBadge
                        width: 40
                        height: 40
                        radius: 12
                        anchors.verticalCenter: parent.verticalCenter
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop {
                                position: 0
                                color: AppPalette.primary
                            }
                            GradientStop {
                                position: 1
                                color: AppPalette.accent
                            }
                        }
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: page.controller.panelIcon
                            color: "white"
                            size: 22
                        }
                    }
                    Column {
                        anchors.left: panelBadge.right
                        anchors.leftMargin: 12
                        anchors.right: showAll.visible ? showAll.left : parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Label {
                            objectName: "panelTitle"
                            width: parent.width
                            text: page.controller.panelTitle
                            color: "white"
                            font.pixelSize: 20
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                        Label {
                            objectName: "panelCount"
                            text: page.controller.countText
                            color: AppPalette.primaryText
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                    }
                    Rectangle {
                        id: showAll
                        objectName: "showAllButton"
                        visible: page.controller.selectedCategory.length > 0
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: showAllRow.implicitWidth + 24
                        height: 36
                        radius: 18
                        color: showAllArea.containsMouse ? AppPalette.withAlpha(AppPalette.primary, 0.2) : AppPalette.withAlpha(AppPalette.primary, 0.1)
                        border.width: 1
                        border.color: AppPalette.withAlpha(AppPalette.primary, 0.3)
                        Row {
                            id: showAllRow
                            anchors.centerIn: parent
                            spacing: 4
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "clear"
                                color: AppPalette.primaryText
                                size: 16
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "显示全部"
                                color: AppPalette.primaryText
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                            }
                        }
                        MouseArea {
                            id: showAllArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            Accessible.role: Accessible.Button
                            Accessible.name: "显示全部"
                            Accessible.onPressAction: page.controller.showAll()
                            onClicked: page.controller.showAll()
                        }
                    }
                }

                GridView {
                    id: grid
                    objectName: "categoriesGrid"
                    anchors.top: panelHeading.bottom
                    anchors.topMargin: 16
                    anchors.bottom: parent.bottom
                    // As many cards of about 200 as fit, 20 apart, each 0.7 times as wide as
                    // high, widened to fill the panel from the heading's left edge; the last
                    // column's gap hangs past the panel's right edge.
                    width: Math.max(parent.width, AppPalette.cardWidth) + 20
                    visible: !page.controller.panelEmpty
                    clip: true
                    boundsBehavior: Flickable.DragAndOvershootBounds
                    cellWidth: AppPalette.gridCellWidth(parent.width, 20, AppPalette.cardWidth)
                    cellHeight: (cellWidth - 20) / 0.7 + 20
                    cacheBuffer: 0
                    // The arrows move through the cards; the focus goes with the current one.
                    keyNavigationEnabled: true
                    reuseItems: true
                    model: page.controller.panelModel
                    delegate: Item {
                        id: cell
                        required property int index
                        required property var game
                        readonly property bool isCurrent: GridView.isCurrentItem
                        onIsCurrentChanged: {
                            if (isCurrent && grid.activeFocus && !gridCard.activeFocus)
                                gridCard.forceActiveFocus(Qt.TabFocusReason);
                        }
                        property bool animated: false
                        readonly property real entrance: animated ? page.clock.progress(page.clock.time, 66 * (Math.floor(index / AppPalette.gridColumns(panel.width, 20, AppPalette.cardWidth)) + index % AppPalette.gridColumns(panel.width, 20, AppPalette.cardWidth)), 400) : 1
                        width: grid.cellWidth
                        height: grid.cellHeight
                        opacity: entrance
                        scale: 0.5 + 0.5 * entrance
                        GridView.onPooled: animated = false
                        Component.onCompleted: animated = page.clock.open

                        GameCard {
                            id: gridCard
                            onActiveFocusChanged: {
                                if (activeFocus)
                                    grid.currentIndex = cell.index;
                            }
                            width: parent.width - 20
                            height: parent.height - 20
                            game: cell.game
                        }
                    }
                }

                // The catalogue could not be loaded: say so instead of "该分类暂无游戏".
                LoadErrorView {
                    anchors.top: panelHeading.bottom
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    visible: page.controller.panelEmpty && page.controller.loadError.length > 0
                    reason: page.controller.loadError
                    busy: page.controller.retrying
                    onRetry: page.controller.retry()
                }

                // Nothing in this category.
                Column {
                    objectName: "categoriesEmpty"
                    visible: page.controller.panelEmpty && page.controller.loadError.length === 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.verticalCenter: grid.verticalCenter
                    spacing: 12
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 112
                        height: 112
                        radius: 28
                        color: AppPalette.surface
                        OutlinedIcon {
                            anchors.centerIn: parent
                            name: "videogame_asset"
                            size: 60
                            color: AppPalette.withAlpha(AppPalette.muted, 0.6)
                        }
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        topPadding: 8
                        text: "该分类暂无游戏"
                        color: AppPalette.muted
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "请选择其他分类查看更多精彩游戏"
                        color: AppPalette.withAlpha(AppPalette.muted, 0.7)
                        font.pixelSize: 13
                    }
                }
            }
        }
    }

    // The header, pinned above the scrolling content: 120 high, down to 56 as the page scrolls.
    Rectangle {
        id: header
        width: parent.width
        height: Math.max(56, Math.min(120, 120 - scroller.contentY))
        color: AppPalette.background

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            spacing: 12
            opacity: page.headerAnimation
            transform: Translate {
                y: 20 * (1 - page.headerAnimation)
            }
            Rectangle {
                width: 40
                height: 40
                radius: 12
                color: AppPalette.accent
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "category"
                    color: "white"
                    size: 22
                }
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "游戏分类"
                color: "white"
                font.pixelSize: 28
                font.weight: Font.Bold
            }
        }
    }
}
