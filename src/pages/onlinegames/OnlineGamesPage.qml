pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Shapes
import Lumora

// Every loaded online game as a grid of cards under a collapsing header; it follows the shared
// catalogue, so games that arrive later appear without reopening the page.
Item {
    id: page
    objectName: "onlineGamesPage"

    property OnlineGamesPageController controller: OnlineGamesPageController {}
    property EntranceClock clock: EntranceClock {}
    // The header's entrance, 0 to 1 over 800 ms.
    property real entrance: 0

    readonly property real scrolled: grid.contentY + grid.topMargin
    readonly property real headerHeight: Math.max(56, Math.min(200, 200 - scrolled))
    readonly property real expansion: controller.expansionRatio(headerHeight)

    NumberAnimation on entrance {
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

    GridView {
        id: grid
        objectName: "onlineGamesGrid"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        // As many cards of about 200 as fit, 20 apart, each cell 0.7 times as wide as high,
        // widened to fill the page inside its 24 of margin (the last gap reaches into the right
        // margin); the expanded header and the margin are room above the first row.
        // Never narrower than one card: a view narrower than its margins lays out forever.
        width: Math.max(parent.width, AppPalette.cardWidth + 64)
        clip: true
        boundsBehavior: Flickable.DragAndOvershootBounds
        topMargin: 200 + 24
        bottomMargin: 24
        leftMargin: 24
        cellWidth: AppPalette.gridCellWidth(width - 48, 20, AppPalette.cardWidth)
        cellHeight: (cellWidth - 20) / 0.7 + 20
        // The arrows move through the cards; the focus goes with the current one.
        keyNavigationEnabled: true
        reuseItems: true
        model: page.controller.model
        // A list that arrives later starts at its top, below the expanded header.
        onCountChanged: {
            if (!moving)
                contentY = -topMargin;
        }
        delegate: Item {
            id: cell
            required property int index
            required property var game
            readonly property bool isCurrent: GridView.isCurrentItem
            onIsCurrentChanged: {
                if (isCurrent && grid.activeFocus && !card.activeFocus)
                    card.forceActiveFocus(Qt.TabFocusReason);
            }
            property bool animated: false
            readonly property real entrance: animated ? page.clock.progress(page.clock.time, page.clock.stagger(index, 400), 400) : 1
            width: grid.cellWidth
            height: grid.cellHeight
            opacity: entrance
            scale: 0.5 + 0.5 * entrance
            GridView.onPooled: animated = false
            Component.onCompleted: animated = page.clock.open

            // A soft shadow under the card.
            Rectangle {
                x: -2
                y: 3
                width: card.width + 4
                height: card.height + 4
                radius: 14
                color: Qt.rgba(0, 0, 0, 0.25)
            }
            GameCard {
                id: card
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

    // The catalogue could not be loaded: say so, below the header, instead of "暂无在线游戏".
    LoadErrorView {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height - 200
        visible: page.controller.isEmpty && page.controller.loadError.length > 0
        reason: page.controller.loadError
        busy: page.controller.retrying
        onRetry: page.controller.retry()
    }

    // F5 loads the catalogue again while this page is on top.
    Shortcut {
        sequence: StandardKey.Refresh
        enabled: page.StackView.status === StackView.Active
        onActivated: page.controller.retry()
    }

    // Nothing to play online (yet).
    Column {
        objectName: "onlineGamesEmpty"
        visible: page.controller.isEmpty && page.controller.loadError.length === 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 100
        spacing: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 104
            height: 104
            radius: 28
            color: AppPalette.surface
            OutlinedIcon {
                anchors.centerIn: parent
                name: "videogame_asset"
                size: 56
                color: AppPalette.withAlpha(AppPalette.muted, 0.6)
            }
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 8
            text: "暂无在线游戏"
            color: "white"
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "敬请期待更多精彩在线游戏"
            color: AppPalette.muted
            font.pixelSize: 14
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: backRow.implicitWidth + 40
            height: 44
            radius: 22
            color: backArea.pressed ? Qt.darker(AppPalette.primary, 1.2) : AppPalette.primary
            Row {
                id: backRow
                anchors.centerIn: parent
                spacing: 6
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow_back"
                    size: 18
                    color: "white"
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "返回首页"
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
            }
            MouseArea {
                id: backArea
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                Accessible.role: Accessible.Button
                Accessible.name: "返回首页"
                Accessible.onPressAction: Navigation.pop(undefined)
                onClicked: Navigation.pop(undefined)
            }
        }
    }

    // The header, pinned: 200 high, collapsing to a 56 high bar.
    Rectangle {
        id: header
        objectName: "onlineGamesHeader"
        width: parent.width
        height: page.headerHeight
        color: AppPalette.background
        clip: true

        Item {
            anchors.fill: parent
            opacity: page.expansion
            // The diagonal gradient, from the top left corner to the bottom right one.
            Shape {
                id: backdrop
                anchors.fill: parent
                ShapePath {
                    strokeWidth: -1
                    fillGradient: LinearGradient {
                        x1: 0
                        y1: 0
                        x2: backdrop.width
                        y2: backdrop.height
                        GradientStop {
                            position: 0
                            color: AppPalette.withAlpha(AppPalette.primary, 0.8)
                        }
                        GradientStop {
                            position: 1
                            color: AppPalette.withAlpha(AppPalette.accent, 0.6)
                        }
                    }
                    startX: 0
                    startY: 0
                    PathLine {
                        x: backdrop.width
                        y: 0
                    }
                    PathLine {
                        x: backdrop.width
                        y: backdrop.height
                    }
                    PathLine {
                        x: 0
                        y: backdrop.height
                    }
                    PathLine {
                        x: 0
                        y: 0
                    }
                }
            }
            Rectangle {
                x: parent.width - 160
                y: -60
                width: 220
                height: 220
                radius: 110
                color: Qt.rgba(1, 1, 1, 0.08)
            }
            Rectangle {
                x: 40
                y: parent.height - 70
                width: 130
                height: 130
                radius: 65
                color: Qt.rgba(1, 1, 1, 0.06)
            }
        }

        Column {
            objectName: "onlineHeaderBlock"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 8
            spacing: 8
            opacity: page.expansion * page.entrance
            visible: opacity > 0
            transform: Translate {
                y: (1 - page.entrance) * 20
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56
                height: 56
                radius: 16
                color: Qt.rgba(1, 1, 1, 0.2)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "sports_esports"
                    size: 32
                    color: "white"
                }
            }
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: bigTitle.implicitWidth
                height: bigTitle.implicitHeight
                Label {
                    x: 1
                    y: 2
                    text: bigTitle.text
                    font: bigTitle.font
                    color: Qt.rgba(0, 0, 0, 0.35)
                }
                Label {
                    id: bigTitle
                    text: "在线游戏"
                    color: "white"
                    font.pixelSize: 28
                    font.weight: Font.Bold
                }
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: countLabel.implicitWidth + 24
                height: 28
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.2)
                Label {
                    id: countLabel
                    objectName: "onlineCount"
                    anchors.centerIn: parent
                    text: page.controller.countText
                    color: "white"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
        }

        ToolButton {
            x: 8
            y: 4
            Accessible.name: "返回"
            contentItem: MaterialIcon {
                name: "arrow_back"
                color: "white"
            }
            onClicked: Navigation.pop(undefined)
        }
        Label {
            objectName: "collapsedTitle"
            x: 64
            height: 56
            verticalAlignment: Text.AlignVCenter
            text: "在线游戏"
            color: "white"
            font.pixelSize: 20
            font.weight: Font.Bold
            visible: page.controller.collapsedTitleVisible(page.expansion)
        }
    }
}
