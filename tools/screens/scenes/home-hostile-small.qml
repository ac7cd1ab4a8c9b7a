// size: 1200x800
// delay: 6000
import QtQuick

Loader {
    source: "home-hostile.qml"
}
