// size: 1600x1000
// delay: 5000
import QtQuick

// The detail page scrolled past 200: the bar's title and the action button are in.
Loader {
    source: "detail-top.qml"
    onLoaded: item.scrollTo = 420
}
