// size: 1600x1000
// delay: 5000
import QtQuick

// The detail page of an online game: the green 立即试玩 button.
Loader {
    source: "detail-button-download.qml"
    onLoaded: {
        item.want = "play";
        item.dialog = "";
    }
}
