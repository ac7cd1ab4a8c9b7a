// size: 1200x800
// delay: 4500
// pref: favorites=list:1,13,abc,7,999,19,6,25
import QtQuick

Loader {
    source: "favorites-full.qml"
}
