// size: 1600x1000
// delay: 2000
import QtQuick
import Lumora

// The online game page's confirmation panel for a game with a 10,000-character name (with
// `want` "mixed": emoji and right-to-left text).
Item {
    id: scene
    property string want: "longText"
    Loader {
        id: cards
        visible: false
        source: "card-states.qml"
    }
    Loader {
        id: loader
        anchors.fill: parent
    }
    Timer {
        interval: 50
        repeat: true
        running: true
        onTriggered: {
            if (!cards.item)
                return;
            running = false;
            let game = cards.item[scene.want];
            loader.setSource(Navigation.pageUrl("OnlineGamePage"), {
                game: game,
                handOverOnOpen: false
            });
        }
    }
}
