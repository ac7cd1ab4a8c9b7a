// size: 1200x800
// delay: 6500
import QtQuick

Loader {
    source: "categories-all.qml"
}
