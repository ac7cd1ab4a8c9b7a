pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// The download manager: entries in progress, finished and paused, each on its own tab.
Page {
    id: page
    objectName: "downloadManagerPage"

    readonly property color accent: AppPalette.primary
    readonly property color muted: AppPalette.muted

    property DownloadManagerController controller: DownloadManagerController {
        onConfirmRequested: (action, title, text, id, danger) => {
            confirmDialog.action = action;
            confirmDialog.itemId = id;
            confirmDialog.title = title;
            confirmDialog.message = text;
            confirmDialog.danger = danger;
            confirmDialog.open();
        }
    }

    function openMenu() {
        topMenu.open();
    }

    Material.theme: Material.Dark
    Material.accent: page.accent

    background: Rectangle {
        color: AppPalette.background
    }

    header: PageHeader {
        height: 64
        title: "下载管理"
        ToolButton {
            id: menuButton
            objectName: "menuButton"
            Accessible.name: "更多"
            contentItem: MaterialIcon {
                name: "more_vert"
                color: "white"
            }
            onClicked: topMenu.open()
            Keys.onReturnPressed: topMenu.open()
            Keys.onEnterPressed: topMenu.open()
            FocusRing {
                targetRadius: width / 2
                gap: -2
            }

            Menu {
                id: topMenu
                objectName: "topMenu"
                y: menuButton.height
                x: menuButton.width - width
                width: 220
                // A raised surface with an edge of its own, apart from the page under it.
                background: Rectangle {
                    implicitWidth: 220
                    color: AppPalette.raised
                    radius: 12
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.12)
                }
                Repeater {
                    model: [
                        { icon: "settings", text: "下载设置", value: "settings" },
                        { icon: "folder_open", text: "打开下载目录", value: "folder" },
                        { icon: "clear_all", text: "清空完成记录", value: "clear" },
                        { icon: "pause", text: "暂停所有下载", value: "pause_all" },
                        { icon: "play_arrow", text: "恢复所有下载", value: "resume_all" }
                    ]
                    delegate: MenuItem {
                        id: entry
                        required property var modelData
                        Accessible.name: entry.modelData.text
                        // Inside the item: the menu's list clips what lies beyond it.
                        FocusRing {
                            targetRadius: 0
                            gap: -2
                        }
                        contentItem: Row {
                            spacing: 16
                            leftPadding: 8
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: entry.modelData.icon
                                size: 20
                                color: "white"
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.modelData.text
                                color: "white"
                                font.pixelSize: 14
                            }
                        }
                        onTriggered: page.controller.menuAction(modelData.value)
                    }
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: tabs
            objectName: "tabs"
            Layout.fillWidth: true
            currentIndex: page.controller.selectedTab
            onCurrentIndexChanged: page.controller.selectedTab = currentIndex
            background: Rectangle {
                color: AppPalette.background
            }

            PageTab {
                symbol: "download"
                label: page.controller.downloadingTabText
            }
            PageTab {
                symbol: "check_circle"
                label: page.controller.completedTabText
                dot: page.controller.hasNewCompleted
            }
            PageTab {
                symbol: "pause"
                label: page.controller.pausedTabText
            }
        }

        Rectangle {
            objectName: "statsBar"
            visible: page.controller.showStats
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 0
            implicitHeight: 80
            radius: 12
            color: AppPalette.surface

            Row {
                anchors.fill: parent
                Stat {
                    value: page.controller.totalSpeedText
                    label: "总速度"
                }
                Stat {
                    value: String(page.controller.activeCount)
                    label: "活跃任务"
                }
                Stat {
                    value: String(page.controller.waitingCount)
                    label: "等待任务"
                }
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            DownloadList {
                objectName: "downloadingList"
                model: page.controller.downloadingModel
                emptyIcon: "download"
                emptyText: "暂无正在下载的项目"
                kind: 0
            }
            DownloadList {
                objectName: "completedList"
                model: page.controller.completedModel
                emptyIcon: "check_circle"
                emptyText: "暂无已完成的下载"
                kind: 1
            }
            DownloadList {
                objectName: "pausedList"
                model: page.controller.pausedModel
                emptyIcon: "pause"
                emptyText: "暂无暂停的下载"
                kind: 2
            }
        }
    }

    ConfirmDialog {
        id: confirmDialog
        objectName: "confirmDialog"
        dark: true
        property string action
        property string itemId
        onConfirmed: page.controller.confirm(action, itemId)
    }

    // One tab's list; pulled down past its top, it reloads every list.
    component DownloadList: ListView {
        id: list
        property string emptyIcon
        property string emptyText
        property int kind

        clip: true
        spacing: 12
        topMargin: 16
        bottomMargin: 80
        leftMargin: 16
        rightMargin: 16
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: {
            if (verticalOvershoot < -64)
                page.controller.loadDownloadData();
        }

        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            name: "refresh"
            color: page.accent
            opacity: Math.min(1, -list.verticalOvershoot / 64)
            rotation: -list.verticalOvershoot * 4
            visible: list.verticalOvershoot < 0
        }

        Column {
            anchors.centerIn: parent
            visible: list.count === 0
            spacing: 16
            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: list.emptyIcon
                size: 80
                color: AppPalette.withAlpha(AppPalette.muted, 0.5)
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: list.emptyText
                color: page.muted
                font.pixelSize: 16
            }
        }

        delegate: Component {
            Rectangle {
                id: card
                required property string entryId
                required property string name
                required property string spokenName
                required property string sizeText
                required property real progress
                required property string percentText
                required property string speed
                required property bool downloading
                required property bool completed
                required property string completedText
                required property string iconSource
                // The stored mark of a failed transfer ("Failed: " and the reason) is shown as
                // a failure in the user's language: a red edge, "下载失败：" and no pause.
                readonly property bool failed: speed.startsWith("Failed: ")
                readonly property string failureText: failed ? "下载失败：" + speed.substring(8) : ""
                // Read as one entry: its name, and what the card shows besides as the
                // description; said as busy while it transfers.
                readonly property bool busy: downloading && !failed
                objectName: "downloadCard"
                Accessible.role: Accessible.ListItem
                Accessible.name: card.spokenName
                readonly property string statusText: card.failed ? card.failureText : card.speed
                Accessible.description: card.sizeText + "，" + (card.completed ? card.completedText : card.percentText.trim()) + (card.statusText.length > 0 ? "，" + card.statusText : "")
                width: ListView.view.width - list.leftMargin - list.rightMargin
                implicitHeight: body.implicitHeight + 32
                radius: 12
                color: AppPalette.surface
                border.width: failed ? 1 : 0
                border.color: Qt.rgba(1, 0.42, 0.42, 0.6)

                ColumnLayout {
                    id: body
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 16

                        Rectangle {
                            Layout.preferredWidth: 56
                            Layout.preferredHeight: 56
                            radius: 10
                            color: AppPalette.raised
                            clip: true
                            Image {
                                id: icon
                                anchors.fill: parent
                                source: card.iconSource
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                visible: status === Image.Ready
                            }
                            MaterialIcon {
                                anchors.centerIn: parent
                                visible: icon.status !== Image.Ready
                                name: "sports_esports"
                                size: 32
                                color: page.accent
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Label {
                                Layout.fillWidth: true
                                text: card.name
                                Accessible.ignored: true
                                color: "white"
                                font.pixelSize: 16
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                            }
                            Label {
                                text: card.sizeText
                                Accessible.ignored: true
                                color: page.muted
                                font.pixelSize: 13
                            }
                            Label {
                                visible: card.completedText.length > 0
                                text: card.completedText
                                Accessible.ignored: true
                                color: page.muted
                                font.pixelSize: 13
                            }
                        }

                        Row {
                            visible: list.kind !== 1
                            spacing: 4
                            RoundButton {
                                id: pauseResumeButton
                                objectName: "pauseResumeButton"
                                visible: !card.failed
                                flat: true
                                Accessible.name: list.kind === 0 ? "暂停" : "继续"
                                Accessible.description: card.spokenName
                                ToolTip.visible: hovered
                                ToolTip.text: list.kind === 0 ? "暂停" : "继续"
                                contentItem: MaterialIcon {
                                    name: list.kind === 0 ? "pause" : "play_arrow"
                                    color: page.accent
                                }
                                onClicked: list.kind === 0 ? page.controller.pause(card.entryId) : page.controller.resume(card.entryId)
                                Keys.onReturnPressed: pauseResumeButton.clicked()
                                Keys.onEnterPressed: pauseResumeButton.clicked()
                                Keys.onLeftPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(pauseResumeButton, false)
                                Keys.onRightPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(pauseResumeButton, true)
                                FocusRing {
                                    targetRadius: width / 2
                                    gap: -2
                                }
                            }
                            RoundButton {
                                id: cancelButton
                                objectName: "cancelButton"
                                flat: true
                                ToolTip.visible: hovered
                                ToolTip.text: "取消"
                                Accessible.name: "取消"
                                Accessible.description: card.spokenName
                                contentItem: MaterialIcon {
                                    name: "close"
                                    color: AppPalette.danger
                                }
                                onClicked: page.controller.requestCancel(card.entryId)
                                Keys.onReturnPressed: cancelButton.clicked()
                                Keys.onEnterPressed: cancelButton.clicked()
                                Keys.onLeftPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(cancelButton, false)
                                Keys.onRightPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(cancelButton, true)
                                FocusRing {
                                    targetRadius: width / 2
                                    gap: -2
                                }
                            }
                        }

                        RoundButton {
                            id: more
                            visible: list.kind === 1
                            flat: true
                            Accessible.name: "更多"
                            Accessible.description: card.spokenName
                            contentItem: MaterialIcon {
                                name: "more_vert"
                                color: "white"
                            }
                            onClicked: cardMenu.open()
                            Keys.onReturnPressed: cardMenu.open()
                            Keys.onEnterPressed: cardMenu.open()
                            FocusRing {
                                targetRadius: width / 2
                                gap: -2
                            }
                            Menu {
                                id: cardMenu
                                y: more.height
                                x: more.width - width
                                width: 160
                                // A raised surface with an edge of its own, apart from the page under it.
                                background: Rectangle {
                                    implicitWidth: 160
                                    color: AppPalette.raised
                                    radius: 12
                                    border.width: 1
                                    border.color: Qt.rgba(1, 1, 1, 0.12)
                                }
                                Repeater {
                                    model: [
                                        { icon: "open_in_new", text: "打开", value: "open" },
                                        { icon: "delete", text: "删除", value: "delete" }
                                    ]
                                    delegate: MenuItem {
                                        id: cardEntry
                                        required property var modelData
                                        Accessible.name: cardEntry.modelData.text
                                        Accessible.description: card.spokenName
                                        FocusRing {
                                            targetRadius: 0
                                            gap: -2
                                        }
                                        contentItem: Row {
                                            spacing: 16
                                            leftPadding: 8
                                            MaterialIcon {
                                                anchors.verticalCenter: parent.verticalCenter
                                                name: cardEntry.modelData.icon
                                                size: 20
                                                color: "white"
                                            }
                                            Label {
                                                anchors.verticalCenter: parent.verticalCenter
                                                text: cardEntry.modelData.text
                                                color: "white"
                                            }
                                        }
                                        onTriggered: page.controller.cardMenuAction(modelData.value, card.entryId)
                                    }
                                }
                            }
                        }
                    }

                    ColumnLayout {
                        visible: !card.completed
                        Layout.fillWidth: true
                        spacing: 6

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 6
                            radius: 3
                            color: AppPalette.track
                            Rectangle {
                                width: parent.width * card.progress
                                height: parent.height
                                radius: 3
                                color: card.failed ? AppPalette.danger : card.downloading ? page.accent : AppPalette.warning
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                text: card.percentText
                                Accessible.ignored: true
                                color: page.muted
                                font.pixelSize: 12
                            }
                            Item {
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: "speedText"
                                visible: card.speed.length > 0
                                Layout.maximumWidth: card.width * 0.6
                                text: card.failed ? card.failureText : card.speed
                                Accessible.ignored: true
                                color: card.failed ? AppPalette.dangerText : page.accent
                                font.pixelSize: 12
                                font.weight: card.failed ? Font.DemiBold : Font.Normal
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }

    component PageTab: TabButton {
        id: tab
        property string symbol
        property string label
        property bool dot: false
        height: 68
        // This Qt lists no press action for a page tab of its own.
        Accessible.onPressAction: tab.checked = true
        Accessible.name: tab.label
        // Left and Right move between the tabs and open the one reached, as a tab bar does.
        Keys.onLeftPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(tab, false)
        Keys.onRightPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(tab, true)
        onActiveFocusChanged: {
            if (activeFocus && KeyboardFocus.active)
                tab.checked = true;
        }
        FocusRing {
            targetRadius: 0
            gap: -2
        }
        Accessible.description: tab.dot ? "有新完成的下载" : ""
        contentItem: Column {
            spacing: 4
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 24
                height: 24
                MaterialIcon {
                    name: tab.symbol
                    color: tab.checked ? page.accent : page.muted
                }
                Rectangle {
                    objectName: "newCompletedDot"
                    visible: tab.dot
                    width: 8
                    height: 8
                    radius: 4
                    color: AppPalette.danger
                    x: parent.width - 2
                    y: -2
                }
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: tab.label
                color: tab.checked ? page.accent : page.muted
                font.pixelSize: 14
            }
        }
    }

    component Stat: Column {
        id: stat
        property string value
        property string label
        width: parent.width / 3
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: stat.value
            color: page.accent
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: stat.label
            color: page.muted
            font.pixelSize: 12
        }
    }
}
