// size: 1920x1080
// delay: 4500
// light: true
import QtQuick

// The dialog that empties the history, in the light theme: the page keeps its dark surfaces.
Loader {
    source: "search-home.qml"
    onLoaded: item.mode = "clear"
}
