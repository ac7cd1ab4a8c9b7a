pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// Download preferences; every change is stored at once.
Page {
    id: page
    objectName: "downloadSettingsPage"

    readonly property color accent: AppPalette.primary
    readonly property color muted: AppPalette.muted

    property DownloadSettingsController controller: DownloadSettingsController {}

    function openSpeedLimitDialog() {
        speedField.text = page.controller.speedLimitFieldText;
        speedDialog.open();
    }
    function openPathDialog() {
        pathDialog.open();
    }
    function openCleanCacheDialog() {
        cleanDialog.open();
    }

    Material.theme: Material.Dark
    Material.accent: page.accent

    background: Rectangle {
        color: AppPalette.background
    }

    header: PageHeader {
        height: 64
        title: "下载设置"
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: content.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            x: Math.max(16, (scroller.width - width) / 2)
            y: 16
            width: Math.min(scroller.width - 32, 800)
            spacing: 12

            SectionTitle {
                text: "基本设置"
            }
            SettingsCard {
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.margins: 16
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            Layout.fillWidth: true
                            text: "最大同时下载数"
                            color: "white"
                            font.pixelSize: 16
                        }
                        Label {
                            objectName: "maxConcurrentValue"
                            text: page.controller.maxConcurrentText
                            color: page.accent
                            font.pixelSize: 16
                            font.weight: Font.Bold
                        }
                    }
                    Label {
                        text: "同时下载的最大任务数量"
                        color: page.muted
                        font.pixelSize: 13
                    }
                    Slider {
                        objectName: "maxConcurrentSlider"
                        Layout.fillWidth: true
                        from: 1
                        to: 10
                        stepSize: 1
                        snapMode: Slider.SnapAlways
                        value: page.controller.maxConcurrentDownloads
                        onMoved: page.controller.setMaxConcurrentFromSlider(value)
                    }
                }
                Divider {}
                SwitchRow {
                    title: "仅在WiFi下载"
                    subtitle: "暂不支持"
                    isOn: page.controller.wifiOnlyDownload
                    onSwitched: value => page.controller.wifiOnlyDownload = value
                }
                Divider {}
                SwitchRow {
                    title: "下载完成后自动安装"
                    subtitle: "暂不支持"
                    isOn: page.controller.autoInstallAfterDownload
                    onSwitched: value => page.controller.autoInstallAfterDownload = value
                }
            }

            SectionTitle {
                text: "高级设置"
            }
            SettingsCard {
                LinkRow {
                    objectName: "speedLimitRow"
                    symbol: "speed"
                    title: "下载速度限制"
                    subtitle: page.controller.speedLimitText
                    onClicked: page.openSpeedLimitDialog()
                }
                Divider {}
                LinkRow {
                    objectName: "pathRow"
                    symbol: "folder"
                    title: "下载路径"
                    subtitle: page.controller.downloadPath
                    onClicked: page.openPathDialog()
                }
            }

            SectionTitle {
                text: "通知设置"
            }
            SettingsCard {
                SwitchRow {
                    title: "下载通知"
                    subtitle: "显示下载进度和完成通知"
                    isOn: page.controller.notificationEnabled
                    onSwitched: value => page.controller.notificationEnabled = value
                }
            }

            Item {
                implicitHeight: 12
            }
            Button {
                id: cleanCacheButton
                objectName: "cleanCacheButton"
                Accessible.name: "清理下载缓存"
                Layout.fillWidth: true
                implicitHeight: 52
                hoverEnabled: true
                // Drawn here rather than Material's raised fill, which lifts itself with a
                // shader effect that the software renderer leaves out, and the fill with it.
                background: Rectangle {
                    radius: 4
                    color: cleanCacheButton.down ? Qt.darker(page.accent, 1.15) : cleanCacheButton.hovered ? Qt.lighter(page.accent, 1.08) : page.accent
                }
                contentItem: IconText {
                    icon: "cleaning_services"
                    text: "清理下载缓存"
                    color: "white"
                }
                onClicked: page.openCleanCacheDialog()
            }
            Button {
                objectName: "restoreButton"
                Accessible.name: "恢复默认设置"
                Layout.fillWidth: true
                implicitHeight: 52
                flat: true
                background: Rectangle {
                    radius: 4
                    color: "transparent"
                    border.color: page.accent
                    border.width: 1
                }
                contentItem: IconText {
                    icon: "restore"
                    text: "恢复默认设置"
                    color: page.accent
                }
                onClicked: page.controller.restoreDefaults()
            }
        }
    }

    AppDialog {
        id: speedDialog
        objectName: "speedDialog"
        title: "设置下载速度限制"
        dark: true
        width: Math.min(440, page.width - 48)
        rejectText: "取消"
        acceptText: "确定"
        onOpened: speedField.forceActiveFocus()

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                text: "最大下载速度 (MB/s)"
                color: page.accent
                font.pixelSize: 13
            }
            TextField {
                id: speedField
                objectName: "speedField"
                Layout.fillWidth: true
                Accessible.name: "最大下载速度 (MB/s)"
                placeholderText: "留空表示不限制"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
            Label {
                Layout.fillWidth: true
                text: "注意：设置过低的速度限制可能会影响下载体验"
                color: AppPalette.muted
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }

        onAccepted: page.controller.applySpeedLimitText(speedField.text)
    }

    AppDialog {
        id: pathDialog
        objectName: "pathDialog"
        title: "下载路径"
        dark: true
        width: Math.min(440, page.width - 48)
        rejectText: "关闭"
        acceptText: "更改"

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            Label {
                Layout.fillWidth: true
                text: "当前路径：" + page.controller.downloadPath
                color: "white"
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: "注意：更改下载路径后，新的下载将保存到新路径中。"
                color: AppPalette.muted
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }

        onAccepted: page.controller.requestPathChange()
    }

    ConfirmDialog {
        id: cleanDialog
        objectName: "cleanDialog"
        title: "清理下载缓存"
        dark: true
        message: "这将清理所有下载缓存文件，但不会删除已完成的下载。确定要继续吗？"
        onConfirmed: page.controller.confirmCleanCache()
    }

    component SectionTitle: Label {
        Layout.topMargin: 8
        color: page.accent
        font.pixelSize: 16
        font.weight: Font.Bold
    }

    component SettingsCard: Rectangle {
        default property alias rows: column.data
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight
        radius: 12
        color: AppPalette.surface
        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
        }
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        implicitHeight: 1
        color: Qt.rgba(1, 1, 1, 0.08)
    }

    component SwitchRow: ItemDelegate {
        id: row
        property string title
        property string subtitle
        property bool isOn
        signal switched(bool value)
        Layout.fillWidth: true
        padding: 16
        onClicked: row.switched(!row.isOn)
        // The whole row is the switch: a check box that says its subtitle.
        Accessible.role: Accessible.CheckBox
        Accessible.name: row.title
        Accessible.description: row.subtitle
        Accessible.checkable: true
        Accessible.checked: row.isOn
        Accessible.onToggleAction: row.switched(!row.isOn)
        // Square by default: over the card's rounded corners it would show its edges.
        background: Rectangle {
            radius: 12
            color: row.pressed ? Qt.rgba(1, 1, 1, 0.10) : row.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
        }
        contentItem: RowLayout {
            spacing: 16
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    text: row.title
                    color: "white"
                    font.pixelSize: 16
                }
                Label {
                    Layout.fillWidth: true
                    text: row.subtitle
                    color: page.muted
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
            AppSwitch {
                checked: row.isOn
                Accessible.name: row.title
                onToggled: row.switched(checked)
            }
        }
    }

    component LinkRow: ItemDelegate {
        id: link
        property string symbol
        property string title
        property string subtitle
        Layout.fillWidth: true
        padding: 16
        Accessible.name: link.title
        Accessible.description: link.subtitle
        Accessible.onPressAction: link.clicked()
        // Square by default: over the card's rounded corners it would show its edges.
        background: Rectangle {
            radius: 12
            color: link.pressed ? Qt.rgba(1, 1, 1, 0.10) : link.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
        }
        contentItem: RowLayout {
            spacing: 16
            MaterialIcon {
                name: link.symbol
                color: page.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    text: link.title
                    color: "white"
                    font.pixelSize: 16
                }
                Label {
                    Layout.fillWidth: true
                    text: link.subtitle
                    color: page.muted
                    font.pixelSize: 13
                    elide: Text.ElideMiddle
                }
            }
            MaterialIcon {
                name: "chevron_right"
                color: page.muted
            }
        }
    }

    component IconText: Item {
        id: iconText
        property string icon
        property string text
        property color color
        implicitHeight: 24
        Row {
            anchors.centerIn: parent
            spacing: 8
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: iconText.icon
                size: 20
                color: iconText.color
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: iconText.text
                color: iconText.color
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }
    }
}
