// size: 1600x1000
// delay: 5000
import QtQuick

Loader {
    source: "search-home.qml"
    onLoaded: item.mode = "none"
}
