// size: 1200x800
// delay: 10000
import QtQuick

Loader {
    source: "home-full.qml"
}
