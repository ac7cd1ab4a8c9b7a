import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Lumora

// The home page's search field. A tap opens the search page; it also clears and offers a
// simulated voice search.
Item {
    id: bar

    property SearchBarController controller: SearchBarController {
        focused: field.activeFocus
        onFocusReleased: field.focus = false
        onVoiceDialogOpenChanged: {
            if (voiceDialogOpen)
                voiceDialog.open();
            else
                voiceDialog.close();
        }
    }

    implicitHeight: 52
    scale: field.activeFocus ? 1.05 : 1.0

    Behavior on scale {
        NumberAnimation {
            duration: 300
            easing.type: Easing.InOutCubic
        }
    }

    Rectangle {
        anchors.fill: frame
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        radius: frame.radius
        color: AppPalette.withAlpha(AppPalette.primary, 0.2)
        opacity: field.activeFocus ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: 300
            }
        }
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 16
        color: AppPalette.surface
        border.width: 1
        border.color: field.activeFocus ? AppPalette.withAlpha(AppPalette.primary, 0.5) : Qt.rgba(1, 1, 1, 0.06)
        Behavior on border.color {
            ColorAnimation {
                duration: 300
            }
        }
    }

    Item {
        id: leading
        width: 24
        height: 24
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        MaterialIcon {
            anchors.centerIn: parent
            name: "search"
            color: AppPalette.muted
            opacity: field.activeFocus ? 0 : 1
            Behavior on opacity {
                NumberAnimation {
                    duration: 200
                }
            }
        }
        MaterialIcon {
            anchors.centerIn: parent
            name: "saved_search"
            color: AppPalette.primaryText
            opacity: field.activeFocus ? 1 : 0
            Behavior on opacity {
                NumberAnimation {
                    duration: 200
                }
            }
        }
    }

    TextField {
        id: field
        objectName: "searchBarField"
        anchors.left: leading.right
        anchors.right: trailing.left
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        placeholderText: "搜索游戏、开发商..."
        placeholderTextColor: AppPalette.muted
        color: "white"
        font.pixelSize: 15
        text: bar.controller.text
        onTextEdited: bar.controller.text = text
        background: null
        Material.accent: AppPalette.primary
        Accessible.name: "搜索游戏"
        Accessible.searchEdit: true

        TapHandler {
            onTapped: bar.controller.openSearchPage()
        }
    }

    ToolButton {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        visible: bar.controller.trailingIcon.length > 0
        Accessible.name: bar.controller.trailingIcon === "clear" ? "清除" : "语音搜索"
        contentItem: MaterialIcon {
            name: bar.controller.trailingIcon
            color: AppPalette.muted
            size: 22
        }
        onClicked: {
            if (bar.controller.trailingIcon === "clear")
                bar.controller.clearSearch();
            else
                bar.controller.showVoiceSearchDialog();
        }
    }

    AppDialog {
        id: voiceDialog
        objectName: "voiceDialog"
        title: "语音搜索"
        width: Math.min(360, parent ? parent.width - 48 : 360)
        dark: true
        rejectText: "取消"
        closePolicy: Popup.CloseOnEscape
        onClosed: bar.controller.closeVoiceSearchDialog()
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            width: 96
            height: 96
            radius: 48
            color: AppPalette.withAlpha(AppPalette.primary, 0.15)
            MaterialIcon {
                anchors.centerIn: parent
                name: "mic"
                size: 52
                color: AppPalette.primary
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "正在监听..."
            color: "white"
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "请说出您要搜索的游戏名称"
            color: AppPalette.muted
            font.pixelSize: 14
        }
    }
}
