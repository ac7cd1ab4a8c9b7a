// size: 1600x1000
// delay: 10000
import QtQuick

// The same, scrolled down to the popular rows.
Loader {
    source: "home-hostile.qml"
    onLoaded: item.scrollTo = 1100
}
