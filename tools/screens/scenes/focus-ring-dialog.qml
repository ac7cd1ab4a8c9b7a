// size: 1600x1000
// delay: 4500
// pref: favorites=list:1,13,7,19
import QtQuick
import Lumora

// A dialog opened from the keyboard: the focus starts on its safe button ("取消" beside the
// danger-coloured "确定"), ringed in the accent.
Loader {
    source: "favorites-full.qml"
    onLoaded: {
        KeyboardFocus.active = true;
        item.open = "clearFavoritesDialog";
    }
}
