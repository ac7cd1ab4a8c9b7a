// size: 1920x1080
// delay: 4500
import QtQuick

Loader {
    source: "search-home.qml"
    onLoaded: item.mode = "grid"
}
