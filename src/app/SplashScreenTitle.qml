import QtQuick
import QtQuick.Controls
import Lumora

// The splash screen's title and subtitle. A file of its own, loaded by URL when the text
// appears, so that the splash's first frame does not load the types they are made of.
Item {
    id: title

    // 1 while the text waits one block below its place, 0 once it is there.
    property real slide: 1

    width: titleColumn.width
    height: titleColumn.height

    Column {
        id: titleColumn
        y: title.slide * title.height
        spacing: 8

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Lumora游戏平台"
            color: "white"
            font.pixelSize: 32
            font.weight: Font.Bold
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "发现精彩游戏世界"
            color: AppPalette.muted
            font.pixelSize: 16
        }
    }
}
