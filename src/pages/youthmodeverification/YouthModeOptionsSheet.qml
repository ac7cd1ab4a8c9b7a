pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// "家长选项": what a parent may do once the password was accepted. Each row closes the sheet
// and then asks the page for its action.
BottomSheet {
    id: sheet
    objectName: "youthModeOptionsSheet"

    signal allowRequested
    signal settingsRequested
    signal turnOffRequested

    // The window is dark whatever the theme; so is the shade behind the sheet.
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.6)
    }

    // The row chosen; its action follows once the sheet has closed.
    property string pendingAction

    // The rise is aimed when the sheet opens, which can be before its rows are laid out (the
    // first time it opens): from then on its foot stays on the window's edge.
    onOpened: sheet.y = Qt.binding(() => sheet.parent ? sheet.parent.height - sheet.height : 0)

    onClosed: {
        const action = sheet.pendingAction;
        sheet.pendingAction = "";
        if (action === "allow")
            sheet.allowRequested();
        else if (action === "settings")
            sheet.settingsRequested();
        else if (action === "off")
            sheet.turnOffRequested();
    }

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 40
        height: 4
        radius: 2
        color: AppPalette.withAlpha(AppPalette.muted, 0.4)
    }
    Item {
        width: 1
        height: 8
    }
    Label {
        text: "家长选项"
        color: "white"
        font.pixelSize: 20
        font.weight: Font.Bold
    }
    Item {
        width: 1
        height: 8
    }

    Repeater {
        model: ListModel {
            ListElement {
                symbol: "play_arrow"
                title: "允许继续使用"
                subtitle: "临时解除时间限制"
                choice: "allow"
            }
            ListElement {
                symbol: "settings"
                title: "修改设置"
                subtitle: "调整时间限制和允许的内容"
                choice: "settings"
            }
            ListElement {
                symbol: "block"
                title: "关闭青少年模式"
                subtitle: "完全关闭青少年模式限制"
                choice: "off"
            }
        }
        delegate: ItemDelegate {
            id: row
            required property string symbol
            required property string title
            required property string subtitle
            required property string choice
            width: parent.width
            height: 72
            leftPadding: 12
            rightPadding: 12
            Accessible.name: row.title
            Accessible.description: row.subtitle
            Keys.onReturnPressed: row.clicked()
            Keys.onEnterPressed: row.clicked()
            Keys.onUpPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(row, false)
            Keys.onDownPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(row, true)
            FocusRing {
                targetRadius: 14
            }
            background: Rectangle {
                radius: 14
                color: row.down || row.hovered ? AppPalette.outline : AppPalette.raised
            }
            contentItem: RowLayout {
                spacing: 14
                Rectangle {
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    radius: 12
                    color: row.choice === "off" ? AppPalette.withAlpha(AppPalette.danger, 0.18) : AppPalette.withAlpha(AppPalette.primary, 0.2)
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: row.symbol
                        size: 24
                        color: row.choice === "off" ? AppPalette.danger : AppPalette.secondary
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: row.title
                        color: "white"
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.subtitle
                        color: AppPalette.muted
                        font.pixelSize: 13
                    }
                }
                MaterialIcon {
                    name: "chevron_right"
                    size: 22
                    color: AppPalette.muted
                }
            }
            onClicked: {
                sheet.pendingAction = row.choice;
                sheet.close();
            }
        }
    }

    Item {
        width: 1
        height: 4
    }
    Button {
        width: parent.width
        height: 52
        flat: true
        text: "取消"
        font.pixelSize: 16
        onClicked: sheet.close()
    }
}
