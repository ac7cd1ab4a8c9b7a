// size: 1200x800
// delay: 1500
import QtQuick

Loader {
    source: "card-states.qml"
}
