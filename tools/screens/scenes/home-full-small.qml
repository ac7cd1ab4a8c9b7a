// size: 1200x800
// delay: 4500
import QtQuick

Loader {
    source: "home-full.qml"
}
