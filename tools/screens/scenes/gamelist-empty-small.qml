// size: 1200x800
// delay: 2000
import QtQuick

Loader {
    source: "gamelist-empty.qml"
}
