// size: 1200x800
// delay: 1800
import QtQuick

Loader {
    source: "favorites-empty.qml"
}
