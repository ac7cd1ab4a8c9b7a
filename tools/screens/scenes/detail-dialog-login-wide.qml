// size: 1920x1080
// delay: 5000
import QtQuick

// The detail page's 需要登录 dialog.
Loader {
    source: "detail-button-download.qml"
    onLoaded: {
        item.want = "download";
        item.dialog = "login";
    }
}
