// size: 1920x1080
// delay: 5000
import QtQuick

// The detail page's 访问限制 dialog for a verified minor: 确定 only.
Loader {
    source: "detail-button-download.qml"
    onLoaded: {
        item.want = "download";
        item.dialog = "access";
    }
}
