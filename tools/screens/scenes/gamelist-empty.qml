// size: 1600x1000
// delay: 4000
import QtQuick

// A game list page handed no games.
Loader {
    source: "gamelist-full.qml"
    onLoaded: item.empty = true
}
