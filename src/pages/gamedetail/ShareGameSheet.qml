pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Lumora

// "分享游戏": four round badges spread evenly in one row. Every badge closes the sheet;
// "复制链接" also asks for the link to be copied.
BottomSheet {
    id: sheet

    signal copyLink

    title: "分享游戏"

    Row {
        id: badges
        width: parent ? parent.width : 0
        topPadding: 16
        bottomPadding: 8

        Repeater {
            model: [
                { label: "微信", icon: "chat", color: AppPalette.wechat, copies: false },
                { label: "QQ", icon: "forum", color: AppPalette.qq, copies: false },
                { label: "复制链接", icon: "link", color: AppPalette.primary, copies: true },
                { label: "更多", icon: "more_horiz", color: AppPalette.muted, copies: false }
            ]
            delegate: Item {
                id: option
                required property var modelData
                readonly property color tint: modelData.color
                objectName: "shareOption_" + modelData.label
                width: badges.width / 4
                height: badgeColumn.implicitHeight
                activeFocusOnTab: true
                Keys.onReturnPressed: option.choose()
                Keys.onEnterPressed: option.choose()
                Keys.onSpacePressed: option.choose()
                Accessible.role: Accessible.Button
                Accessible.name: option.modelData.label
                Accessible.focusable: true
                Accessible.onPressAction: option.choose()
                Keys.onLeftPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(option, false)
                Keys.onRightPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(option, true)

                function choose() {
                    sheet.close();
                    if (option.modelData.copies)
                        sheet.copyLink();
                }

                Column {
                    id: badgeColumn
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 56
                        height: 56
                        radius: 28
                        color: Qt.rgba(option.tint.r, option.tint.g, option.tint.b, optionArea.pressed ? 0.2 : 0.1)
                        FocusRing {
                            target: option
                            targetRadius: 28
                        }
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: option.modelData.icon
                            color: option.tint
                            size: 28
                        }
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: option.modelData.label
                        color: "white"
                        font.pixelSize: 13
                    }
                }

                MouseArea {
                    id: optionArea
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: option.choose()
                }
            }
        }
    }
}
