import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// "关于Lumora游戏平台"
AppDialog {
    id: dialog
    objectName: "aboutDialog"

    property string website
    property string email

    title: "关于Lumora游戏平台"
    width: Math.min(460, parent ? parent.width - 48 : 460)
    rejectText: "关闭"

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 10
        ProfileLogo {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 6
            size: 72
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Lumora游戏平台 v1.0.0"
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        Label {
            Layout.fillWidth: true
            text: "一款精美的游戏盒子应用，为您提供最新最热门的游戏资源和优质的游戏体验。"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 14
            opacity: 0.85
        }
        Label {
            Layout.topMargin: 6
            Layout.fillWidth: true
            text: "官方网站: " + dialog.website
            font.pixelSize: 13
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            text: "客服邮箱: " + dialog.email
            font.pixelSize: 13
            elide: Text.ElideRight
        }
        Label {
            Layout.topMargin: 6
            Layout.fillWidth: true
            text: "© 2024 Lumora游戏平台. All rights reserved."
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            opacity: 0.6
        }
    }
}
