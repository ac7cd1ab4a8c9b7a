// size: 900x400
// delay: 2600
// signin: 13700137000
import QtQuick
import QtQuick.Controls
import Lumora

Rectangle {
    color: "#1E2746"
    property ProfilePageController controller: ProfilePageController {}
    Row {
        anchors.centerIn: parent
        spacing: 80
        Repeater {
            model: [80, 100, 160]
            delegate: Column {
                required property int modelData
                spacing: 24
                VipAnimatedAvatar {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: parent.modelData
                    user: controller.user
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: parent.modelData + " px"
                    color: "#B2B9CC"
                }
            }
        }
    }
}
