// size: 1200x800
// delay: 7000
import QtQuick

Loader {
    source: "categories-empty.qml"
}
