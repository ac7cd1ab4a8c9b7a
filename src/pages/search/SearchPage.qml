import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumora

// Search as you type against the shared catalogue: history, hot categories and hot titles while
// the field is empty, then the results as a list or a grid of cards.
Item {
    id: page
    objectName: "searchPage"

    property SearchPageController controller: SearchPageController {
        onFocusRequested: field.forceActiveFocus()
        onFocusReleased: field.focus = false
    }
    property real bodyOpacity: 0

    readonly property color primary: AppPalette.primary
    readonly property color muted: AppPalette.muted

    function withAlpha(c, a) {
        return Qt.rgba(c.r, c.g, c.b, a);
    }

    NumberAnimation on bodyOpacity {
        from: 0
        to: 1
        duration: 600
    }

    // The field takes the keyboard as soon as the page is in place, once: coming back from a
    // result's detail page leaves the focus where the user had it.
    property bool activatedOnce: false
    Component.onCompleted: Qt.callLater(field.forceActiveFocus)
    StackView.onActivated: {
        if (!activatedOnce)
            field.forceActiveFocus();
        activatedOnce = true;
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.background
    }

    // Top bar
    Rectangle {
        id: topBar
        width: parent.width
        height: 64
        color: AppPalette.background

        ToolButton {
            id: back
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "返回"
            contentItem: MaterialIcon {
                name: "arrow_back"
                color: "white"
            }
            onClicked: Navigation.pop(undefined)
        }

        Rectangle {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: modeSwitch.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            height: 40
            radius: 20
            color: AppPalette.surface
            border.width: 1
            border.color: field.activeFocus ? page.withAlpha(page.primary, 0.5) : "transparent"

            MaterialIcon {
                id: searchIcon
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 20
                color: page.muted
            }
            TextField {
                id: field
                objectName: "searchField"
                anchors.left: searchIcon.right
                anchors.leftMargin: 8
                anchors.right: clearButton.visible ? clearButton.left : parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                topPadding: 0
                bottomPadding: 0
                height: 40
                verticalAlignment: TextInput.AlignVCenter
                background: null
                placeholderText: "搜索游戏..."
                placeholderTextColor: page.muted
                color: "white"
                font.pixelSize: 15
                text: page.controller.query
                Material.accent: page.primary
                Accessible.name: "搜索游戏"
                Accessible.searchEdit: true
                onTextEdited: page.controller.onSearchChanged(text)
                onAccepted: page.controller.onSearchSubmitted(text)
            }
            ToolButton {
                id: clearButton
                visible: field.text.length > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                Accessible.name: "清除"
                contentItem: MaterialIcon {
                    name: "clear"
                    size: 20
                    color: page.muted
                }
                onClicked: page.controller.clearSearch()
            }
        }

        ToolButton {
            id: modeSwitch
            objectName: "viewModeSwitch"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: page.controller.gridMode ? "列表显示" : "网格显示"
            contentItem: MaterialIcon {
                name: page.controller.gridMode ? "view_list" : "grid_view"
                color: "white"
            }
            onClicked: page.controller.toggleGridMode()
        }
    }

    Item {
        id: body
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        opacity: page.bodyOpacity

        Loader {
            anchors.fill: parent
            active: page.controller.body === SearchPageController.Home
            sourceComponent: searchHome
        }
        Loader {
            anchors.fill: parent
            active: page.controller.body === SearchPageController.NoResults
            sourceComponent: noResults
        }
        Loader {
            anchors.fill: parent
            active: page.controller.body === SearchPageController.Results
            sourceComponent: results
        }
    }

    Component {
        id: searchHome

        Flickable {
            id: homeScroll
            objectName: "searchHome"
            contentHeight: homeColumn.height + 40
            boundsBehavior: Flickable.DragAndOvershootBounds
            clip: true

            property EntranceClock clock: EntranceClock {}
            function entrance(order) {
                return clock.progress(clock.time, clock.stagger(order, 400), 400);
            }
            Component.onCompleted: clock.start(page.Window.window)

            Column {
                id: homeColumn
                x: 20
                y: 20
                width: homeScroll.width - 40
                spacing: 16

                // History
                Item {
                    visible: page.controller.history.length > 0
                    width: parent.width
                    height: 32
                    opacity: homeScroll.entrance(0)
                    transform: Translate {
                        y: 30 * (1 - homeScroll.entrance(0))
                    }
                    Label {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: "搜索历史"
                        color: "white"
                        font.pixelSize: 18
                        font.weight: Font.Bold
                    }
                    Button {
                        objectName: "clearHistoryButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        flat: true
                        text: "清空"
                        Material.foreground: AppPalette.danger
                        onClicked: clearHistoryDialog.open()
                    }
                }
                Flow {
                    visible: page.controller.history.length > 0
                    width: parent.width
                    spacing: 12
                    opacity: homeScroll.entrance(1)
                    transform: Translate {
                        y: 30 * (1 - homeScroll.entrance(1))
                    }
                    Repeater {
                        model: page.controller.history
                        delegate: Chip {
                            required property string modelData
                            icon: "history"
                            text: modelData
                            Accessible.description: "搜索历史"
                            onTapped: page.controller.selectHistoryItem(modelData)
                        }
                    }
                }

                Label {
                    topPadding: 8
                    text: "热门分类"
                    color: "white"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    opacity: homeScroll.entrance(2)
                    transform: Translate {
                        y: 30 * (1 - homeScroll.entrance(2))
                    }
                }
                Grid {
                    id: hotCategories
                    width: parent.width
                    // Cells three times as wide as high, as many of about 200 as fit.
                    columns: AppPalette.gridColumns(width, spacing, AppPalette.cardWidth)
                    spacing: 12
                    readonly property real cellWidth: (width - (columns - 1) * spacing) / columns
                    opacity: homeScroll.entrance(3)
                    transform: Translate {
                        y: 30 * (1 - homeScroll.entrance(3))
                    }
                    Repeater {
                        model: GameCategories.all
                        delegate: CategoryChip {
                            required property var modelData
                            width: hotCategories.cellWidth
                            height: hotCategories.cellWidth / 3
                            category: modelData
                            isSelected: page.controller.selectedCategory === modelData.code
                            onTapped: page.controller.chooseCategory(modelData.code)
                        }
                    }
                }

                Label {
                    topPadding: 8
                    text: "热门搜索"
                    color: "white"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    opacity: homeScroll.entrance(4)
                    transform: Translate {
                        y: 30 * (1 - homeScroll.entrance(4))
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 12
                    opacity: homeScroll.entrance(5)
                    transform: Translate {
                        y: 30 * (1 - homeScroll.entrance(5))
                    }
                    Repeater {
                        model: page.controller.hotTitles
                        delegate: Chip {
                            required property string modelData
                            icon: "local_fire_department"
                            tint: page.primary
                            text: modelData
                            Accessible.description: "热门搜索"
                            onTapped: page.controller.selectHistoryItem(modelData)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: noResults

        Item {
            objectName: "searchNoResults"
            Column {
                anchors.centerIn: parent
                spacing: 12
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 112
                    height: 112
                    radius: 56
                    color: page.withAlpha(page.primary, 0.1)
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "search_off"
                        size: 56
                        color: page.primary
                    }
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    topPadding: 8
                    text: "没有找到相关游戏"
                    color: "white"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "试试其他关键词或浏览推荐游戏"
                    color: page.muted
                    font.pixelSize: 14
                }
                AppButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "重新搜索"
                    onClicked: page.controller.clearSearch()
                }
            }
        }
    }

    Component {
        id: results

        Item {
            id: resultsView
            objectName: "searchResults"

            // Cards built while the results are first laid out come in one after another.
            property EntranceClock clock: EntranceClock {}
            Component.onCompleted: clock.start(page.Window.window)

            Rectangle {
                id: resultsBar
                width: parent.width
                height: barColumn.implicitHeight + 32
                color: AppPalette.background
                // On a wide window the bar's content lines up with the capped list below it.
                Column {
                    id: barColumn
                    x: Math.round((parent.width - width) / 2)
                    y: 16
                    width: Math.min(parent.width - 32, AppPalette.listMaxWidth)
                    spacing: 10
                    Item {
                        width: parent.width
                        height: 32
                        Label {
                            objectName: "resultCount"
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.controller.countText
                            color: "white"
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "排序: "
                                color: page.muted
                                font.pixelSize: 14
                            }
                            Rectangle {
                                objectName: "sortChip"
                                Accessible.role: Accessible.Button
                                Accessible.name: "排序: " + page.controller.sortOption
                                Accessible.onPressAction: sortSheet.open()
                                width: sortRow.implicitWidth + 20
                                height: 30
                                radius: 15
                                color: page.withAlpha(page.primary, 0.15)
                                border.width: 1
                                border.color: page.withAlpha(page.primary, 0.4)
                                Row {
                                    id: sortRow
                                    anchors.centerIn: parent
                                    spacing: 2
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: page.controller.sortOption
                                        color: AppPalette.primaryText
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                    }
                                    MaterialIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "arrow_drop_down"
                                        size: 20
                                        color: AppPalette.primaryText
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: sortSheet.open()
                                }
                            }
                        }
                    }
                    Row {
                        visible: page.controller.selectedCategory.length > 0
                        spacing: 8
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "筛选: "
                            color: page.muted
                            font.pixelSize: 14
                        }
                        Rectangle {
                            objectName: "filterChip"
                            width: filterRow.implicitWidth + 20
                            height: 30
                            radius: 15
                            color: page.withAlpha(Qt.color(AppPalette.accent), 0.15)
                            border.width: 1
                            border.color: AppPalette.accent
                            Row {
                                id: filterRow
                                anchors.centerIn: parent
                                spacing: 4
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: page.controller.selectedCategoryName
                                    color: AppPalette.accent
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                }
                                MaterialIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "close"
                                    size: 16
                                    color: AppPalette.accent
                                    MouseArea {
                                        anchors.fill: parent
                                        anchors.margins: -6
                                        cursorShape: Qt.PointingHandCursor
                                        Accessible.role: Accessible.Button
                                        Accessible.name: "清除"
                                        Accessible.description: "筛选: " + page.controller.selectedCategoryName
                                        Accessible.onPressAction: page.controller.removeCategoryFilter()
                                        onClicked: page.controller.removeCategoryFilter()
                                    }
                                }
                            }
                        }
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Qt.rgba(1, 1, 1, 0.06)
                }
            }

            ListView {
                id: resultList
                objectName: "resultList"
                visible: !page.controller.gridMode
                anchors.top: resultsBar.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                clip: true
                spacing: 16
                topMargin: 16
                bottomMargin: 16
                reuseItems: true
                boundsBehavior: Flickable.DragAndOvershootBounds
                model: visible ? page.controller.resultsModel : null
                delegate: Item {
                    id: listCell
                    required property int index
                    required property var game
                    property bool animated: false
                    readonly property real entrance: animated ? resultsView.clock.progress(resultsView.clock.time, resultsView.clock.stagger(index, 500), 500) : 1
                    // Full-width cards up to a readable width, centred on a wide window.
                    width: Math.min(resultList.width - 32, AppPalette.listMaxWidth)
                    x: Math.round((resultList.width - width) / 2)
                    height: 300
                    opacity: entrance
                    ListView.onPooled: animated = false
                    Component.onCompleted: animated = resultsView.clock.open
                    GameCard {
                        width: parent.width
                        height: parent.height
                        game: listCell.game
                        transform: Translate {
                            y: (1 - listCell.entrance) * 50
                        }
                    }
                }
            }

            GridView {
                id: resultGrid
                objectName: "resultGrid"
                visible: page.controller.gridMode
                anchors.top: resultsBar.bottom
                anchors.bottom: parent.bottom
                // As many cards of about 200 as fit, 16 apart, each cell 0.7 times as wide as
                // high, widened to fill the page inside its 16 of margin.
                // Never narrower than one card: a view narrower than its margins lays out forever.
                width: Math.max(parent.width, AppPalette.cardWidth + 48)
                clip: true
                topMargin: 16
                bottomMargin: 16
                leftMargin: 16
                cellWidth: AppPalette.gridCellWidth(width - 32, 16, AppPalette.cardWidth)
                cellHeight: (cellWidth - 16) / 0.7 + 16
                // The arrows move through the cards; the focus goes with the current one.
                keyNavigationEnabled: true
                reuseItems: true
                boundsBehavior: Flickable.DragAndOvershootBounds
                model: visible ? page.controller.resultsModel : null
                delegate: Item {
                    id: gridCell
                    required property int index
                    required property var game
                    readonly property bool isCurrent: GridView.isCurrentItem
                    onIsCurrentChanged: {
                        if (isCurrent && resultGrid.activeFocus && !gridCard.activeFocus)
                            gridCard.forceActiveFocus(Qt.TabFocusReason);
                    }
                    property bool animated: false
                    readonly property real entrance: animated ? resultsView.clock.progress(resultsView.clock.time, resultsView.clock.stagger(index, 500), 500) : 1
                    width: resultGrid.cellWidth
                    height: resultGrid.cellHeight
                    opacity: entrance
                    scale: 0.5 + 0.5 * entrance
                    GridView.onPooled: animated = false
                    Component.onCompleted: animated = resultsView.clock.open
                    GameCard {
                        id: gridCard
                        width: parent.width - 16
                        height: parent.height - 16
                        game: gridCell.game
                        onActiveFocusChanged: {
                            if (activeFocus)
                                resultGrid.currentIndex = gridCell.index;
                        }
                    }
                }
            }

            BottomSheet {
                id: sortSheet
                title: "选择排序方式"
                Repeater {
                    model: page.controller.sortOptions
                    delegate: ItemDelegate {
                        id: option
                        required property string modelData
                        width: parent ? parent.width : 0
                        height: 52
                        contentItem: Item {
                            Label {
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                text: option.modelData
                                color: page.controller.sortOption === option.modelData ? page.primary : "white"
                                font.pixelSize: 15
                                font.weight: page.controller.sortOption === option.modelData ? Font.DemiBold : Font.Normal
                            }
                            MaterialIcon {
                                visible: page.controller.sortOption === option.modelData
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                name: "check"
                                color: AppPalette.primaryText
                            }
                        }
                        onClicked: {
                            sortSheet.close();
                            page.controller.applySorting(option.modelData);
                        }
                    }
                }
            }
        }
    }

    DarkConfirmDialog {
        id: clearHistoryDialog
        objectName: "clearHistoryDialog"
        title: "清空搜索历史"
        message: "确定要清空所有搜索历史吗？"
        danger: true
        onConfirmed: page.controller.clearHistory()
    }

    component Chip: Rectangle {
        id: chip
        property string icon
        property string text
        property color tint: page.muted
        signal tapped
        Accessible.role: Accessible.Button
        Accessible.name: chip.text
        Accessible.onPressAction: chip.tapped()
        width: Math.min(chipRow.implicitWidth + 28, homeWidth)
        readonly property real homeWidth: page.width - 40
        height: 36
        radius: 18
        color: chipArea.pressed ? AppPalette.raised : AppPalette.surface
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.06)
        Row {
            id: chipRow
            anchors.verticalCenter: parent.verticalCenter
            x: 14
            spacing: 6
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: chip.icon
                size: 16
                color: chip.tint
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, chip.homeWidth - 50)
                text: chip.text
                color: chip.tint === page.muted ? "white" : chip.tint
                font.pixelSize: 14
                elide: Text.ElideRight
            }
        }
        MouseArea {
            id: chipArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.tapped()
        }
    }

    // This page keeps its dark surfaces in the light theme too.
    component DarkConfirmDialog: ConfirmDialog {
        dark: true
    }
}
