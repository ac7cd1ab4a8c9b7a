pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// The frame with the four sections. Background #0D1421 whatever the theme. A focus scope: the
// stack gives the frame the focus as it comes up, and the frame hands it on to its navigation item.
FocusScope {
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
        color: AppPalette.background
    }

    // Desktop sidebar.
    Rectangle {
        id: sidebar
        visible: root.desktop
        width: root.desktop ? 250 : 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: AppPalette.surface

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
                color: AppPalette.primary
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Item {
                width: 1
                height: 40
            }
            Repeater {
                id: sideRepeater
                model: root.sections
                delegate: Rectangle {
                    id: sideItem
                    required property int index
                    required property var modelData
                    readonly property bool selected: root.controller.selectedIndex === index
                    objectName: "navItem" + index
                    activeFocusOnTab: true
                    Keys.onReturnPressed: root.controller.onItemTapped(sideItem.index)
                    Keys.onEnterPressed: root.controller.onItemTapped(sideItem.index)
                    Keys.onSpacePressed: root.controller.onItemTapped(sideItem.index)
                    // One of four, like a radio button: this Qt lists no press action for a page tab.
                    Accessible.role: Accessible.RadioButton
                    Accessible.checkable: true
                    Accessible.name: sideItem.modelData.label
                    Accessible.checked: sideItem.selected
                    Accessible.focusable: true
                    Accessible.onPressAction: root.controller.onItemTapped(sideItem.index)
                    Accessible.onToggleAction: root.controller.onItemTapped(sideItem.index)
                    Keys.onUpPressed: root.focusNavItem(sideRepeater, sideItem.index - 1)
                    Keys.onDownPressed: root.focusNavItem(sideRepeater, sideItem.index + 1)
                    FocusRing {
                        targetRadius: sideItem.radius
                    }
                    width: parent.width
                    height: 52
                    radius: 12
                    color: selected ? AppPalette.withAlpha(AppPalette.primary, 0.2) : "transparent"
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
                        // Filled when selected, outlined otherwise.
                        OutlinedIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: sideItem.selected ? sideItem.modelData.selectedIcon : sideItem.modelData.icon
                            color: sideItem.selected ? AppPalette.primary : AppPalette.muted
                            size: 24
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: sideItem.modelData.label
                            Accessible.ignored: true
                            color: sideItem.selected ? AppPalette.primaryText : AppPalette.muted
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
    // it, so they start afresh when they come back; favourites keeps its state once it has been
    // shown (not before: nobody may ever open it, and at rest it would hold its objects and the
    // renderer's resources for a view not drawn). A jump past other sections (home to profile)
    // builds only where it ends: the ones it passes slide by as the frame's background for a
    // moment, rather than being built and released within 300 ms while the jump stutters.
    Flickable {
        id: pager
        objectName: "sectionPager"

        property int lastCentred: 0
        // The section a running jump ends on: the jump's end follows the width when the window
        // is resized while it runs.
        property int jumpIndex: 0
        // While a jump runs: the sections built when it started (bit per index), which stay
        // while they are in view. Kept apart from the animation's own running state, so that a
        // jump restarted on its way does not build what it stands over in between.
        property bool jumping: false
        property int builtAtJump: 0

        function jumpTo(index) {
            let built = 0;
            for (let i = 0; i < sectionRepeater.count; ++i) {
                const section = sectionRepeater.itemAt(i);
                if (section && section.built)
                    built |= 1 << i;
            }
            builtAtJump = built;
            jumpIndex = index;
            jumping = true;
            jump.stop();
            jump.to = index * width;
            jump.start();
        }

        anchors.left: sidebar.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: root.desktop ? parent.bottom : bottomBar.top
        // The narrow layout keeps a strip above the bottom bar for the offline badge, so it never
        // covers a card's title.
        anchors.bottomMargin: !root.desktop && offlineBadge.visible ? offlineBadge.height + 12 : 0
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
            // Only at its end: a jump restarted on its way is stopped, not finished.
            onFinished: pager.jumping = false
        }

        Row {
            Repeater {
                id: sectionRepeater
                model: root.sections
                delegate: Item {
                    id: section
                    required property int index
                    required property var modelData
                    // From the index, not from x: until the row has laid its sections out
                    // they all stand at 0, and every one of them would be built at start.
                    readonly property bool inView: (index + 1) * pager.width > pager.contentX + 1 && index * pager.width < pager.contentX + pager.width - 1
                    readonly property bool built: sectionLoader.status !== Loader.Null
                    // Favourites, once built, stays.
                    property bool kept: false
                    // Disabled while out of view, so that Tab does not walk into a section that
                    // is not shown (favourites stays loaded once shown). Not hidden: the row would close up.
                    enabled: inView
                    width: pager.width
                    height: pager.height

                    Loader {
                        id: sectionLoader
                        anchors.fill: parent
                        anchors.margins: root.desktop ? 24 : 0
                        // `kept` last: it is set while the section loads, and read only when
                        // the section is not in view, so that setting it does not re-enter this.
                        active: section.inView && (!pager.jumping || section.index === pager.jumpIndex || (pager.builtAtJump & (1 << section.index)) !== 0) || section.kept
                        source: Navigation.pageUrl(section.modelData.page)
                        onLoaded: {
                            section.kept = section.index === 2;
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
        color: AppPalette.surface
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
                id: barRepeater
                model: root.sections
                delegate: Item {
                    id: barItem
                    required property int index
                    required property var modelData
                    readonly property bool selected: root.controller.selectedIndex === index
                    objectName: "barItem" + index
                    activeFocusOnTab: true
                    Keys.onReturnPressed: root.controller.onItemTapped(barItem.index)
                    Keys.onEnterPressed: root.controller.onItemTapped(barItem.index)
                    Keys.onSpacePressed: root.controller.onItemTapped(barItem.index)
                    // One of four, like a radio button: this Qt lists no press action for a page tab.
                    Accessible.role: Accessible.RadioButton
                    Accessible.checkable: true
                    Accessible.name: barItem.modelData.label
                    Accessible.checked: barItem.selected
                    Accessible.focusable: true
                    Accessible.onPressAction: root.controller.onItemTapped(barItem.index)
                    Accessible.onToggleAction: root.controller.onItemTapped(barItem.index)
                    Keys.onLeftPressed: root.focusNavItem(barRepeater, barItem.index - 1)
                    Keys.onRightPressed: root.focusNavItem(barRepeater, barItem.index + 1)
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    Rectangle {
                        anchors.centerIn: parent
                        width: 88
                        height: parent.height
                        radius: 14
                        color: barItem.selected ? AppPalette.withAlpha(AppPalette.primary, 0.1) : "transparent"
                        Behavior on color {
                            ColorAnimation {
                                duration: 300
                            }
                        }
                        FocusRing {
                            target: barItem
                            targetRadius: 14
                            gap: 0
                        }
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        Item {
                            width: 24
                            height: 24
                            anchors.horizontalCenter: parent.horizontalCenter
                            OutlinedIcon {
                                anchors.centerIn: parent
                                name: barItem.modelData.icon
                                color: AppPalette.muted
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
                                color: AppPalette.primary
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
                            Accessible.ignored: true
                            color: barItem.selected ? AppPalette.primaryText : AppPalette.muted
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
        id: offlineBadge
        objectName: "offlineBadge"
        visible: VelarinApp.gameService.offline
        x: root.desktop ? (sidebar.width - width) / 2 : root.width - width - 16
        y: root.desktop ? root.height - height - 24 : bottomBar.y - height - 6
        z: 10
        width: offlineRow.implicitWidth + 20
        height: 28
        radius: 14
        color: AppPalette.raised
        border.width: 1
        border.color: AppPalette.warning
        Row {
            id: offlineRow
            anchors.centerIn: parent
            spacing: 4
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "cloud_off"
                size: 16
                color: AppPalette.warning
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "离线"
                color: AppPalette.warning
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
    // Ctrl+F opens the search, Ctrl+1 to Ctrl+4 the sections, while the frame is on top (not
    // under a screen, a dialog or the youth mode gate).
    Shortcut {
        sequence: StandardKey.Find
        enabled: root.StackView.status === StackView.Active
        onActivated: Navigation.push("SearchPage")
    }
    Repeater {
        model: root.sections.length
        delegate: Item {
            id: sectionKey
            required property int index
            Shortcut {
                sequence: "Ctrl+" + (sectionKey.index + 1)
                enabled: root.StackView.status === StackView.Active
                onActivated: {
                    root.controller.onItemTapped(sectionKey.index);
                    root.focusNavItem(root.desktop ? sideRepeater : barRepeater, sectionKey.index);
                }
            }
        }
    }

    // Arrow keys go round the navigation.
    function focusNavItem(repeater, index) {
        const count = root.sections.length;
        const item = repeater.itemAt((index + count) % count);
        if (item)
            item.forceActiveFocus(Qt.TabFocusReason);
    }
    // The selected section's navigation item takes the focus when the frame comes up.
    function focusSelectedNavItem() {
        root.focusNavItem(root.desktop ? sideRepeater : barRepeater, root.controller.selectedIndex);
    }
    StackView.onActivated: root.focusSelectedNavItem()
    // The other layout's navigation takes over the focus when the window crosses the width: the
    // same section's item there, whichever of the four the keyboard was on. Asked by membership,
    // not visibility: the bar being hidden may not have been hidden yet.
    onDesktopChanged: {
        if (root.StackView.status === StackView.Inactive)
            return;
        const focused = KeyboardFocus.focusedItem(root);
        const hidden = root.desktop ? barRepeater : sideRepeater;
        for (let i = 0; i < root.sections.length; ++i) {
            if (focused && hidden.itemAt(i) === focused) {
                root.focusNavItem(root.desktop ? sideRepeater : barRepeater, i);
                return;
            }
        }
        if (!focused || !focused.visible)
            root.focusSelectedNavItem();
    }

    Component.onCompleted: {
        pager.contentX = controller.selectedIndex * pager.width;
        root.focusSelectedNavItem();
        const win = Window.window;
        if (win) {
            const once = () => {
                win.frameSwapped.disconnect(once);
                // A frame replaced before its first picture (a route cleared at once) is gone.
                if (root)
                    root.controller.onFirstFrame();
            };
            win.frameSwapped.connect(once);
        }
    }
}
