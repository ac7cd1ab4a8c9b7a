// size: 1600x1000
// delay: 5000
import QtQuick

// The detail page of a game without screenshots, scrolled down to the similar games.
Loader {
    source: "detail-top.qml"
    onLoaded: {
        item.want = "plain";
        item.scrollTo = 560;
    }
}
