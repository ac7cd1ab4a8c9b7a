import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// Confirms a download from a game card.
GameActionDialog {
    id: dialog

    property string gameName
    property string gameSize

    signal startDownload

    heading: "下载游戏"

    Label {
        objectName: "downloadMessage"
        Layout.fillWidth: true
        text: "准备下载 \u2068" + dialog.gameName + "\u2069"
        color: "white"
        font.pixelSize: 15
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
    RowLayout {
        spacing: 8
        MaterialIcon {
            name: "info_outline"
            color: AppPalette.muted
            size: 18
        }
        Label {
            Layout.fillWidth: true
            text: "大小: " + dialog.gameSize
            color: AppPalette.muted
            font.pixelSize: 14
            elide: Text.ElideRight
        }
    }

    rejectText: "取消"
    acceptText: "开始下载"
    onAccepted: dialog.startDownload()
}
