// size: 1200x800
// delay: 2000
import QtQuick

Loader {
    source: "online-game-hostile.qml"
    onLoaded: item.want = "mixed"
}
