// size: 1600x1000
// delay: 4500
import QtQuick

Loader {
    source: "search-home.qml"
    onLoaded: item.mode = "list"
}
