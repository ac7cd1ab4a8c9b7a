// size: 1200x800
// delay: 1500
// settle: off
import QtQuick

Loader {
    source: "home-loading.qml"
}
