// size: 1600x1000
// delay: 5000
import QtQuick

// The detail page of a game without a Windows installer: the grey 暂不支持本平台 button.
Loader {
    source: "detail-button-download.qml"
    onLoaded: {
        item.want = "unsupported";
        item.dialog = "";
    }
}
