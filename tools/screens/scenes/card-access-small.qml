// size: 1200x800
// delay: 2500
import QtQuick

Loader {
    source: "card-access.qml"
}
