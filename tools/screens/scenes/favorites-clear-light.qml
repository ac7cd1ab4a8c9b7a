// size: 1600x1000
// delay: 4500
// light: true
// pref: favorites=list:1,13,abc,7,999,19,6,25
import QtQuick

// The clear dialog in the light theme: the section keeps its dark surfaces.
Loader {
    source: "favorites-full.qml"
    onLoaded: item.open = "clearFavoritesDialog"
}
