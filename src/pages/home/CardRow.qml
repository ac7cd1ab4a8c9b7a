pragma ComponentBehavior: Bound
import QtQuick
import Lumora

// A horizontal row of game cards, 200 wide and 16 apart, sliding in from the right on the first
// layout.
ListView {
    id: row

    property EntranceClock clock
    property int duration: 500
    // A coloured glow under each card (the online row's), or transparent.
    property color glow: "transparent"
    property real sideMargin: 16

    orientation: ListView.Horizontal
    spacing: 16
    leftMargin: sideMargin
    rightMargin: sideMargin
    topMargin: 8
    bottomMargin: 8
    clip: true
    boundsBehavior: Flickable.DragAndOvershootBounds
    // Left and Right move along the row; the focus goes with the current card.
    keyNavigationEnabled: true

    delegate: Item {
        id: cell

        required property int index
        required property var game

        property bool animated: false
        readonly property real entrance: animated && row.clock ? row.clock.progress(row.clock.time, row.clock.stagger(index, row.duration), row.duration) : 1

        width: 200
        height: row.height - row.topMargin - row.bottomMargin
        opacity: entrance
        Component.onCompleted: animated = row.clock ? row.clock.open : false
        readonly property bool isCurrent: ListView.isCurrentItem
        onIsCurrentChanged: {
            if (isCurrent && row.activeFocus && !card.activeFocus)
                card.forceActiveFocus(Qt.TabFocusReason);
        }

        Rectangle {
            visible: row.glow.a > 0
            anchors.fill: card
            anchors.margins: -3
            anchors.topMargin: 2
            anchors.bottomMargin: -6
            radius: 15
            color: Qt.rgba(row.glow.r, row.glow.g, row.glow.b, 0.18)
            transform: Translate {
                x: (1 - cell.entrance) * 50
            }
        }
        GameCard {
            id: card
            width: parent.width
            height: parent.height
            game: cell.game
            onActiveFocusChanged: {
                if (activeFocus)
                    row.currentIndex = cell.index;
            }
            transform: Translate {
                x: (1 - cell.entrance) * 50
            }
        }
    }
}
