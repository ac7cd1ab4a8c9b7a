// size: 1920x1080
// delay: 4500
// pref: favorites=list:1,13,abc,7,999,19,6,25
import QtQuick

// The favourites section asking whether to clear every favourite.
Loader {
    source: "favorites-full.qml"
    onLoaded: item.open = "clearFavoritesDialog"
}
