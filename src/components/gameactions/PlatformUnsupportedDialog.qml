import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// Which platforms a game that has no Windows installer does support.
GameActionDialog {
    id: dialog

    property string gameName
    property var platforms: []

    iconName: "warning"
    iconColor: AppPalette.caution
    heading: "平台不支持"

    Label {
        objectName: "platformMessage"
        Layout.fillWidth: true
        text: "\u2068" + dialog.gameName + "\u2069 暂时不支持 " + "Windows" + " 平台。"
        color: "white"
        font.pixelSize: 15
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: list.implicitHeight + 24
        radius: 12
        color: AppPalette.raised
        Column {
            id: list
            anchors.fill: parent
            anchors.margins: 12
            spacing: 6
            Label {
                text: "支持的平台："
                color: "white"
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Repeater {
                model: dialog.platforms
                delegate: Row {
                    id: platformRow
                    required property string modelData
                    spacing: 8
                    MaterialIcon {
                        name: "check_circle"
                        color: AppPalette.success
                        size: 16
                    }
                    Label {
                        text: platformRow.modelData
                        color: AppPalette.muted
                        font.pixelSize: 14
                    }
                }
            }
        }
    }
    Label {
        Layout.fillWidth: true
        text: "开发者正在努力适配更多平台，请耐心等待。"
        color: AppPalette.muted
        font.pixelSize: 13
        font.italic: true
        wrapMode: Text.Wrap
    }

    acceptText: "我知道了"
}
