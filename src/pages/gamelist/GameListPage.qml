pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Lumora

// One home section in full: a titled two-column grid of the games it was handed.
Item {
    id: page
    objectName: "gameListPage"

    property string title
    // Callers pass an empty text; the page does not show it.
    property string subtitle
    property var games: []

    property GameListPageController controller: GameListPageController {
        games: page.games
    }
    property EntranceClock clock: EntranceClock {}

    Component.onCompleted: clock.start(Window.window)

    Rectangle {
        anchors.fill: parent
        color: AppPalette.background
    }

    PageHeader {
        id: topBar
        width: parent.width
        height: 56
        title: page.title
        titleObjectName: "gameListTitle"
        titleWeight: Font.Bold
    }

    GridView {
        id: grid
        objectName: "gameListGrid"
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        // As many cards of about 200 as fit, 16 apart, each cell 0.7 times as wide as high,
        // widened to fill the page inside its 16 of margin (the last gap is the right margin).
        // Never narrower than one card: a view narrower than its margins lays out forever.
        width: Math.max(parent.width, AppPalette.cardWidth + 48)
        visible: page.controller.count > 0
        clip: true
        topMargin: 16
        bottomMargin: 16
        leftMargin: 16
        boundsBehavior: Flickable.DragAndOvershootBounds
        cellWidth: AppPalette.gridCellWidth(width - 32, 16, AppPalette.cardWidth)
        cellHeight: (cellWidth - 16) / 0.7 + 16
        // The arrows move through the cards; the focus goes with the current one.
        keyNavigationEnabled: true
        reuseItems: true
        model: page.controller.model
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
            readonly property real entrance: animated ? page.clock.progress(page.clock.time, page.clock.stagger(index, 500), 500) : 1
            width: grid.cellWidth
            height: grid.cellHeight
            opacity: entrance
            GridView.onPooled: animated = false
            Component.onCompleted: animated = page.clock.open
            GameCard {
                id: gridCard
                onActiveFocusChanged: {
                    if (activeFocus)
                        grid.currentIndex = cell.index;
                }
                width: parent.width - 16
                height: parent.height - 16
                game: cell.game
                transform: Translate {
                    y: (1 - cell.entrance) * 50
                }
            }
        }
    }

    Column {
        objectName: "gameListEmpty"
        visible: page.controller.count === 0
        anchors.centerIn: parent
        spacing: 12
        OutlinedIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "videogame_asset"
            size: 64
            color: AppPalette.muted
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "暂无游戏"
            color: AppPalette.muted
            font.pixelSize: 18
        }
    }
}
