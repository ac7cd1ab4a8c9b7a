// size: 1600x1000
// delay: 2000
import QtQuick

// The online game page's confirmation panel.
Loader {
    source: "online-game-error.qml"
    onLoaded: item.handOver = false
}
