// size: 1920x1080
// delay: 5000
import QtQuick

// The detail page's 访问限制 dialog without a real name: 确定 and 去认证.
Loader {
    source: "detail-button-download.qml"
    onLoaded: {
        item.want = "download";
        item.dialog = "verify";
    }
}
