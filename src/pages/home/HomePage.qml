import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Shapes
import Lumora

// The home section: search bar, featured carousel, category chips, online games, newest and
// most downloaded games. During any catalogue request the whole section is the loading view.
Item {
    id: page
    objectName: "homePage"

    readonly property real margin: 16

    property HomePageController controller: HomePageController {}

    // Times the entrances of the first layout.
    property EntranceClock clock: EntranceClock {}

    Rectangle {
        anchors.fill: parent
        color: AppPalette.background
    }

    // The loading view exists only while it shows: at rest on the games it would hold a spinner
    // nobody sees.
    Loader {
        anchors.centerIn: parent
        active: page.controller.isLoading
        sourceComponent: Column {
            objectName: "homeLoading"
            spacing: 16
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: parent.visible
                Material.accent: AppPalette.primary
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "加载中..."
                color: AppPalette.muted
                font.pixelSize: 15
            }
        }
    }

    LoadErrorView {
        anchors.fill: parent
        visible: !page.controller.isLoading && page.controller.loadError.length > 0
        reason: page.controller.loadError
        onRetry: page.controller.retry()
    }

    Loader {
        id: contentLoader
        anchors.fill: parent
        active: !page.controller.isLoading && page.controller.loadError.length === 0
        sourceComponent: content
        onLoaded: page.clock.start(page.Window.window)
    }

    Component {
        id: content

        ListView {
            id: list
            objectName: "homeList"
            clip: true
            boundsBehavior: Flickable.DragAndOvershootBounds
            model: page.controller.popularModel
            spacing: 12
            reuseItems: true
            header: Column {
                id: top
                width: list.width
                spacing: 24
                topPadding: 16
                bottomPadding: 12

                SearchBarWidget {
                    x: page.margin
                    width: top.width - 2 * page.margin
                }

                // Featured
                Column {
                    objectName: "featuredSection"
                    visible: page.controller.featuredModel && page.controller.featuredModel.count > 0
                    width: top.width
                    spacing: 12

                    SectionHeader {
                        x: page.margin
                        width: top.width - 2 * page.margin
                        title: "精选推荐"
                        onMore: page.controller.openFeaturedList()
                    }

                    FeaturedCarousel {
                        id: carousel
                        width: top.width
                        height: 200
                        model: page.controller.featuredModel
                        controller: page.controller
                        clock: page.clock
                        onCurrentIndexChanged: page.controller.currentCarouselIndex = currentIndex
                        onActivated: game => page.controller.openDetail(game)
                    }

                    // With many featured games the row shows a window of its dots that follows
                    // the current one, never wider than the page.
                    Item {
                        id: dotWindow
                        objectName: "carouselDots"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(dots.width, top.width - 48)
                        height: 8
                        clip: true
                        readonly property real shift: Math.max(0, Math.min(dots.width - width, page.controller.currentCarouselIndex * 16 + 4 - width / 2))
                        Row {
                            id: dots
                            x: -dotWindow.shift
                            spacing: 8
                            Repeater {
                                model: page.controller.featuredModel ? page.controller.featuredModel.count : 0
                                delegate: Rectangle {
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: AppPalette.surface
                                }
                            }
                        }
                        Rectangle {
                            objectName: "carouselCurrentDot"
                            x: page.controller.currentCarouselIndex * 16 - dotWindow.shift
                            width: 8
                            height: 8
                            radius: 4
                            color: AppPalette.primary
                            Behavior on x {
                                NumberAnimation {
                                    duration: 300
                                    easing.type: Easing.InOutCubic
                                }
                            }
                        }
                    }
                }

                // Categories
                Column {
                    width: top.width
                    spacing: 12
                    SectionHeader {
                        x: page.margin
                        width: top.width - 2 * page.margin
                        title: "游戏分类"
                        showMore: false
                    }
                    ListView {
                        id: chips
                        width: top.width
                        height: 50
                        orientation: ListView.Horizontal
                        spacing: 12
                        leftMargin: page.margin
                        rightMargin: page.margin
                        clip: true
                        model: GameCategories.all
                        delegate: Item {
                            id: chipCell
                            required property int index
                            required property var modelData
                            property bool animated: false
                            readonly property real entrance: animated ? page.clock.progress(page.clock.time, page.clock.stagger(index, 400), 400) : 1
                            width: chip.implicitWidth
                            height: 50
                            opacity: entrance
                            CategoryChip {
                                id: chip
                                anchors.verticalCenter: parent.verticalCenter
                                x: (1 - chipCell.entrance) * 30
                                category: chipCell.modelData
                                isSelected: false
                            }
                            Component.onCompleted: animated = page.clock.open
                        }
                    }
                }

                // Online
                Column {
                    id: onlineSection
                    objectName: "onlineSection"
                    visible: page.controller.onlineModel.count > 0
                    width: top.width
                    spacing: 12
                    property bool animated: false
                    readonly property real entrance: animated ? page.clock.progress(page.clock.time, 0, 600) : 1
                    opacity: entrance
                    transform: Translate {
                        y: (1 - onlineSection.entrance) * 30
                    }
                    Component.onCompleted: animated = page.clock.open

                    Item {
                        x: page.margin
                        width: top.width - 2 * page.margin
                        height: 48
                        Rectangle {
                            id: onlineBadge
                            width: 40
                            height: 40
                            radius: 12
                            anchors.verticalCenter: parent.verticalCenter
                            color: AppPalette.success
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: "sports_esports"
                                color: "white"
                                size: 24
                            }
                        }
                        Column {
                            anchors.left: onlineBadge.right
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Label {
                                text: "在线游戏"
                                color: "white"
                                font.pixelSize: 20
                                font.weight: Font.Bold
                            }
                            Label {
                                text: "无需下载，即点即玩"
                                color: AppPalette.muted
                                font.pixelSize: 12
                            }
                        }
                        Rectangle {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: allRow.implicitWidth + 24
                            height: 34
                            radius: 17
                            color: allArea.containsMouse ? AppPalette.withAlpha(AppPalette.success, 0.2) : AppPalette.withAlpha(AppPalette.success, 0.1)
                            border.width: 1
                            border.color: AppPalette.withAlpha(AppPalette.success, 0.4)
                            Row {
                                id: allRow
                                anchors.centerIn: parent
                                spacing: 4
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "查看全部"
                                    color: AppPalette.success
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                }
                                MaterialIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "arrow_forward"
                                    color: AppPalette.success
                                    size: 16
                                }
                            }
                            MouseArea {
                                id: allArea
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                Accessible.role: Accessible.Link
                                Accessible.name: "查看全部"
                                Accessible.description: "在线游戏"
                                Accessible.onPressAction: page.controller.openOnlineGames()
                                onClicked: page.controller.openOnlineGames()
                            }
                        }
                    }

                    CardRow {
                        width: top.width
                        height: 320
                        model: page.controller.onlineModel
                        clock: page.clock
                        duration: 300
                        glow: AppPalette.success
                        sideMargin: page.margin
                    }
                }

                // Newest
                Column {
                    width: top.width
                    spacing: 12
                    SectionHeader {
                        x: page.margin
                        width: top.width - 2 * page.margin
                        title: "最新上架"
                        onMore: page.controller.openNewestList()
                    }
                    CardRow {
                        objectName: "newestRow"
                        width: top.width
                        height: 330
                        model: page.controller.newestModel
                        clock: page.clock
                        duration: 500
                        sideMargin: page.margin
                    }
                }

                SectionHeader {
                    x: page.margin
                    width: top.width - 2 * page.margin
                    title: "热门游戏"
                    onMore: page.controller.openPopularList()
                }
            }

            footer: Item {
                width: 1
                height: 100
            }
            delegate: PopularRow {
                width: list.width - 2 * page.margin
                x: page.margin
            }
        }
    }

    // One row of the popular list.
    component PopularRow: Rectangle {
        id: row

        required property int index
        required property game game
        required property string name
        required property string category
        required property double rating
        required property var downloads

        property bool animated: false
        readonly property real entrance: animated ? page.clock.progress(page.clock.time, page.clock.stagger(index, 600), 600) : 1

        height: 84
        radius: 16
        color: rowArea.containsMouse ? AppPalette.raised : AppPalette.surface
        opacity: entrance
        transform: Translate {
            y: (1 - row.entrance) * 30
        }
        ListView.onPooled: animated = false
        Component.onCompleted: animated = page.clock.open

        Rectangle {
            id: rank
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 10
            color: row.index < 3 ? AppPalette.primary : AppPalette.raised
            Label {
                anchors.centerIn: parent
                text: row.index + 1
                color: row.index < 3 ? "white" : AppPalette.muted
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }
        Rectangle {
            id: thumb
            anchors.left: rank.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 60
            height: 60
            radius: 12
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop {
                    position: 0
                    color: AppPalette.withAlpha(AppPalette.primary, 0.8)
                }
                GradientStop {
                    position: 1
                    color: AppPalette.withAlpha(AppPalette.secondary, 0.8)
                }
            }
            MaterialIcon {
                anchors.centerIn: parent
                name: "sports_esports"
                color: "white"
                size: 28
            }
        }
        Column {
            anchors.left: thumb.right
            anchors.leftMargin: 12
            anchors.right: downloadLabel.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Label {
                width: parent.width
                text: row.name
                // Right-to-left names start at the left like every other line.
                horizontalAlignment: Text.AlignLeft
                color: "white"
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                width: parent.width
                text: row.category
                horizontalAlignment: Text.AlignLeft
                color: AppPalette.muted
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Row {
                spacing: 4
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "star"
                    color: AppPalette.star
                    size: 14
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.controller.ratingText(row.rating)
                    color: AppPalette.muted
                    font.pixelSize: 12
                }
                Item {
                    width: 8
                    height: 1
                }
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "download"
                    color: AppPalette.muted
                    size: 14
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.controller.formatDownloads(row.downloads)
                    color: AppPalette.muted
                    font.pixelSize: 12
                }
            }
        }
        Rectangle {
            id: downloadLabel
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 56
            height: 30
            radius: 15
            color: AppPalette.primary
            Label {
                anchors.centerIn: parent
                text: "下载"
                color: "white"
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
        MouseArea {
            id: rowArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            Accessible.role: Accessible.Button
            Accessible.name: row.game.spokenName
            Accessible.description: row.category
            Accessible.onPressAction: page.controller.openDetail(row.game)
            onClicked: page.controller.openDetail(row.game)
        }
    }
}
