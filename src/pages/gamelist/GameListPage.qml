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
        color: "#0D1421"
    }

    Rectangle {
        id: topBar
        width: parent.width
        height: 56
        color: "#0D1421"
        ToolButton {
            id: back
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            contentItem: MaterialIcon {
                name: "arrow_back"
                color: "white"
            }
            onClicked: Navigation.pop(undefined)
        }
        Label {
            objectName: "gameListTitle"
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            color: "white"
            font.pixelSize: 20
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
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
        reuseItems: true
        model: page.controller.model
        delegate: Item {
            id: cell
            required property int index
            required property var game
            property bool animated: false
            readonly property real entrance: animated ? page.clock.progress(page.clock.time, page.clock.stagger(index, 500), 500) : 1
            width: grid.cellWidth
            height: grid.cellHeight
            opacity: entrance
            GridView.onPooled: animated = false
            Component.onCompleted: animated = page.clock.open
            GameCard {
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
        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "videogame_asset"
            size: 64
            color: "#B2B9CC"
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "暂无游戏"
            color: "#B2B9CC"
            font.pixelSize: 18
        }
    }
}
