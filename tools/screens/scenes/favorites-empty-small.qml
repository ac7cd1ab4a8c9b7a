// size: 1200x800
// delay: 4000
import QtQuick

Loader {
    source: "favorites-empty.qml"
}
