import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// The service (or this computer) says nobody is signed in.
GameActionDialog {
    id: dialog

    signal goLogin

    heading: "需要登录"

    Label {
        Layout.fillWidth: true
        text: "请先登录后再进行游戏"
        color: AppPalette.muted
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }

    rejectText: "取消"
    acceptText: "去登录"
    onAccepted: dialog.goLogin()
}
