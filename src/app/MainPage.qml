pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// The frame with the four sections. Background #0D1421 whatever the theme.
Item {
    id: root
    objectName: "mainPage"

    property bool isYouthMode: false
    readonly property bool desktop: controller.isDesktopLayout(width)
    readonly property var sections: [
        { label: "首页", icon: "home", selectedIcon: "home_filled", page: "HomePage" },
        { label: "分类", icon: "category", selectedIcon: "category", page: "CategoriesPage" },
        { label: "收藏", icon: "favorite_border", selectedIcon: "favorite", page: "FavoritesPage" },
        { label: "我的", icon: "person_outline", selectedIcon: "person", page: "ProfilePage" }
    ]

    property MainPageController controller: MainPageController {
        isYouthMode: root.isYouthMode
        onJumpRequested: index => pager.jumpTo(index)
    }

    Rectangle {
        anchors.fill: parent
        color: "#0D1421"
    }

    // Desktop sidebar.
    Rectangle {
        id: sidebar
        visible: root.desktop
        width: root.desktop ? 250 : 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: "#1E2746"

        Column {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16

            Item {
                width: 1
                height: 40
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Lumora游戏平台"
                color: "#6C5CE7"
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Item {
                width: 1
                height: 40
            }
            Repeater {
                model: root.sections
                delegate: Rectangle {
                    id: sideItem
                    required property int index
                    required property var modelData
                    readonly property bool selected: root.controller.selectedIndex === index
                    width: parent.width
                    height: 52
                    radius: 12
                    color: selected ? Qt.rgba(0x6C / 255, 0x5C / 255, 0xE7 / 255, 0.2) : "transparent"
                    Behavior on color {
                        ColorAnimation {
                            duration: 200
                        }
                    }
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        spacing: 16
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: sideItem.selected ? sideItem.modelData.selectedIcon : sideItem.modelData.icon
                            color: sideItem.selected ? "#6C5CE7" : "#B2B9CC"
                            size: 24
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: sideItem.modelData.label
                            color: sideItem.selected ? "#6C5CE7" : "#B2B9CC"
                            font.pixelSize: 16
                            font.weight: sideItem.selected ? Font.DemiBold : Font.Normal
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.controller.onItemTapped(sideItem.index)
                    }
                }
            }
        }
    }

    // The pager. Sections are created while they are in view and released when they leave
    // it, so they start afresh when they come back; favourites keeps its state.
    Flickable {
        id: pager

        property int lastCentred: 0
        // The section a running jump ends on: the jump's end follows the width when the window
        // is resized while it runs.
        property int jumpIndex: 0

        function jumpTo(index) {
            jump.stop();
            jumpIndex = index;
            jump.to = index * width;
            jump.start();
        }

        anchors.left: sidebar.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: root.desktop ? parent.bottom : bottomBar.top
        clip: true
        interactive: false
        contentWidth: width * 4
        contentHeight: height
        onWidthChanged: {
            if (jump.running)
                jumpTo(jumpIndex);
            else
                contentX = root.controller.selectedIndex * width;
        }
        onContentXChanged: {
            if (width <= 0)
                return;
            const centred = Math.round(contentX / width);
            if (centred !== lastCentred) {
                lastCentred = centred;
                root.controller.onPageChanged(centred);
            }
        }

        NumberAnimation {
            id: jump
            target: pager
            property: "contentX"
            duration: 300
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }

        Row {
            Repeater {
                model: root.sections
                delegate: Item {
                    id: section
                    required property int index
                    required property var modelData
                    readonly property bool inView: x + width > pager.contentX + 1 && x < pager.contentX + pager.width - 1
                    width: pager.width
                    height: pager.height

                    Loader {
                        id: sectionLoader
                        anchors.fill: parent
                        anchors.margins: root.desktop ? 24 : 0
                        active: section.inView || section.index === 2
                        source: Navigation.pageUrl(section.modelData.page)
                        onLoaded: {
                            if (section.index === 3 && item.hasOwnProperty("isYouthMode"))
                                item.isYouthMode = Qt.binding(() => root.isYouthMode);
                            if (section.index === 2 && item.explore)
                                item.explore.connect(root.controller.navigateToHome);
                        }
                    }
                }
            }
        }
    }

    // Narrow layout: bottom bar.
    Rectangle {
        id: bottomBar
        visible: !root.desktop
        height: root.desktop ? 0 : 72
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: "#1E2746"
        radius: 20

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }

        RowLayout {
            anchors.fill: parent
            anchors.margins: 8
            Repeater {
                model: root.sections
                delegate: Item {
                    id: barItem
                    required property int index
                    required property var modelData
                    readonly property bool selected: root.controller.selectedIndex === index
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    Rectangle {
                        anchors.centerIn: parent
                        width: 88
                        height: parent.height
                        radius: 14
                        color: barItem.selected ? Qt.rgba(0x6C / 255, 0x5C / 255, 0xE7 / 255, 0.1) : "transparent"
                        Behavior on color {
                            ColorAnimation {
                                duration: 300
                            }
                        }
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        Item {
                            width: 24
                            height: 24
                            anchors.horizontalCenter: parent.horizontalCenter
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: barItem.modelData.icon
                                color: "#B2B9CC"
                                size: 24
                                opacity: barItem.selected ? 0 : 1
                                Behavior on opacity {
                                    NumberAnimation {
                                        duration: 300
                                    }
                                }
                            }
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: barItem.modelData.selectedIcon
                                color: "#6C5CE7"
                                size: 24
                                opacity: barItem.selected ? 1 : 0
                                Behavior on opacity {
                                    NumberAnimation {
                                        duration: 300
                                    }
                                }
                            }
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: barItem.modelData.label
                            color: barItem.selected ? "#6C5CE7" : "#B2B9CC"
                            font.pixelSize: 12
                            font.weight: barItem.selected ? Font.DemiBold : Font.Normal
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.controller.onItemTapped(barItem.index)
                    }
                }
            }
        }
    }

    // The games shown are the kept catalogue because the service could not be reached: at the
    // foot of the sidebar, or just above the bottom bar of the narrow layout.
    Rectangle {
        objectName: "offlineBadge"
        visible: VelarinApp.gameService.offline
        x: root.desktop ? (sidebar.width - width) / 2 : root.width - width - 16
        y: root.desktop ? root.height - height - 24 : bottomBar.y - height - 12
        z: 10
        width: offlineRow.implicitWidth + 20
        height: 28
        radius: 14
        // Opaque: in the narrow layout it lies over the scrolling cards.
        color: "#2D3651"
        border.width: 1
        border.color: "#FCAC12"
        Row {
            id: offlineRow
            anchors.centerIn: parent
            spacing: 4
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "cloud_off"
                size: 16
                color: "#FCAC12"
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "离线"
                color: "#FCAC12"
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }

    // F5 loads the catalogue again while the frame is on top.
    Shortcut {
        sequence: StandardKey.Refresh
        enabled: root.StackView.status === StackView.Active
        onActivated: VelarinApp.gameService.reload()
    }

    Component.onCompleted: {
        pager.contentX = controller.selectedIndex * pager.width;
        const win = Window.window;
        if (win) {
            const once = () => {
                win.frameSwapped.disconnect(once);
                root.controller.onFirstFrame();
            };
            win.frameSwapped.connect(once);
        }
    }
}
