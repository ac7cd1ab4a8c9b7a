// size: 1600x1000
// delay: 4500
import QtQuick

// The detail page of a game without screenshots.
Loader {
    source: "detail-top.qml"
    onLoaded: item.want = "plain"
}
