// size: 1200x800
// delay: 5000
import QtQuick

Loader {
    source: "card-access.qml"
}
