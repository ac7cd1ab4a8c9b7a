// size: 1600x1000
// delay: 5000
import QtQuick

Loader {
    source: "detail-hostile.qml"
    onLoaded: {
        item.want = "mixed";
        item.scrollTo = 0;
    }
}
