// size: 1920x1080
// delay: 5000
import QtQuick

// The detail page's share sheet.
Loader {
    source: "detail-button-download.qml"
    onLoaded: {
        item.want = "download";
        item.dialog = "share";
    }
}
