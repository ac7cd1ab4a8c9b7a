import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumora

// What a screen of games shows instead of an empty list when the catalogue could not be
// loaded: that it failed, why, and "重试".
Item {
    id: view
    objectName: "loadErrorView"

    property string reason
    // A new attempt is running: the button waits for it.
    property bool busy: false

    signal retry

    implicitWidth: 420
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(view.width - 48, 420)
        spacing: 14

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 88
            height: 88
            radius: 24
            color: AppPalette.withAlpha(AppPalette.danger, 0.12)
            MaterialIcon {
                anchors.centerIn: parent
                name: "cloud_off"
                size: 44
                color: AppPalette.danger
            }
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "加载失败"
            color: "white"
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Label {
            objectName: "loadErrorReason"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: view.reason
            color: AppPalette.muted
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "loadErrorRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: !view.busy
            iconName: "refresh"
            text: "重试"
            onClicked: view.retry()
        }
    }
}
