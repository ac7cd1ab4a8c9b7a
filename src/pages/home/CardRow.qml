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

        // The glow shows only around the card, whose surface is opaque: at rest it is drawn as a
        // ring (6 px, as far as it reaches below the card; its hollow lies wholly under the card),
        // which leaves out the blended pixels the card hides. Filled while the card shrinks under a
        // press or fades in, when what lies under it shows.
        Rectangle {
            readonly property color tint: Qt.rgba(row.glow.r, row.glow.g, row.glow.b, 0.18)
            visible: row.glow.a > 0
            anchors.fill: card
            anchors.margins: -3
            anchors.topMargin: 2
            anchors.bottomMargin: -6
            radius: 15
            color: card.scale < 1 || cell.entrance < 1 ? tint : "transparent"
            border.width: 6
            border.color: tint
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
