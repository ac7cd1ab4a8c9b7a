pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumora

// One game in full: a collapsing header, the info row and stat cards, screenshots (when it has
// any), the description with its tags, more information and similar games. The main action
// button floats at the bottom right and grows in once the page is scrolled past 200.
Item {
    id: page
    objectName: "gameDetailPage"

    // The record to show; openers that know only the id pass gameId instead.
    property game game
    property int gameId: 0

    readonly property game shown: controller.game
    property real headerValue: controller.headerTarget

    property GameDetailController controller: GameDetailController {
        onLoginDialogRequested: {
            const dialog = page.openDialog("LoginRequiredDialog", {});
            if (dialog)
                dialog.goLogin.connect(page.controller.openLogin);
        }
        onAccessLimitDialogRequested: (message, offerVerification) => {
            const dialog = page.openDialog("AccessLimitDialog", {
                message: message,
                offerVerification: offerVerification
            });
            if (dialog)
                dialog.goVerify.connect(page.controller.openVerification);
        }
        onShareSheetRequested: shareSheet.open()
    }
    property EntranceClock clock: EntranceClock {}

    readonly property color primary: AppPalette.primary
    readonly property color secondary: AppPalette.secondary
    readonly property color muted: AppPalette.muted
    readonly property color cardColor: AppPalette.surface

    // The dialogs of the main button are the game card's; they are built only when asked for.
    function openDialog(name, properties) {
        return dialogs.open(name, properties);
    }
    property GameDialogs dialogs: GameDialogs {
        host: page
    }

    function withAlpha(c, a) {
        return Qt.rgba(c.r, c.g, c.b, a);
    }

    Behavior on headerValue {
        NumberAnimation {
            duration: 200
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
    }

    // From the keyboard: the arrows and the page keys scroll the page (the main button grows
    // in once it is scrolled), the focus starts on the back button.
    function scrollBy(step) {
        scroller.contentY = Math.max(0, Math.min(scroller.contentHeight - scroller.height, scroller.contentY + step));
    }
    Keys.onDownPressed: page.scrollBy(80)
    Keys.onUpPressed: page.scrollBy(-80)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_PageDown)
            page.scrollBy(scroller.height * 0.9);
        else if (event.key === Qt.Key_PageUp)
            page.scrollBy(-scroller.height * 0.9);
        else if (event.key === Qt.Key_Home)
            page.scrollBy(-scroller.contentY);
        else if (event.key === Qt.Key_End)
            page.scrollBy(scroller.contentHeight);
        else
            return;
        event.accepted = true;
    }
    StackView.onActivated: backButton.forceActiveFocus()

    Component.onCompleted: {
        if (game.id !== 0 || game.name.length > 0)
            controller.game = game;
        else if (gameId !== 0)
            controller.gameId = gameId;
        clock.start(Window.window);
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.background
    }

    Flickable {
        id: scroller
        objectName: "detailScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.DragAndOvershootBounds
        onContentYChanged: page.controller.onScrolled(contentY)

        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: scroller.width

            // Room for the expanded header.
            Item {
                width: 1
                height: 300
            }

            // A readable measure on a wide window: the sections stay within 960, centred.
            Column {
                id: body
                width: Math.min(parent.width - 40, 960)
                x: Math.round((parent.width - width) / 2)
                topPadding: 20
                spacing: 24

                // Game info
                Column {
                    id: infoSection
                    width: parent.width
                    spacing: 16

                    Row {
                        id: infoRow
                        width: parent.width
                        spacing: 16
                        readonly property real entrance: page.clock.progress(page.clock.time, 0, 600)
                        opacity: entrance
                        transform: Translate {
                            y: 30 * (1 - infoRow.entrance)
                        }

                        Rectangle {
                            width: 80
                            height: 80
                            radius: 16
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop {
                                    position: 0
                                    color: page.primary
                                }
                                GradientStop {
                                    position: 1
                                    color: page.secondary
                                }
                            }
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: "sports_esports"
                                size: 40
                                color: "white"
                            }
                        }
                        Column {
                            width: parent.width - 96
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12
                            Row {
                                spacing: 8
                                Item {
                                    width: bigStars.implicitWidth
                                    height: 20
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text {
                                        id: bigStars
                                        text: "\ue83a\ue83a\ue83a\ue83a\ue83a"
                                        font.family: AppTheme.iconFontFamily
                                        font.pixelSize: 20
                                        color: AppPalette.star
                                    }
                                    Item {
                                        width: bigStars.implicitWidth * page.controller.starFill
                                        height: parent.height
                                        clip: true
                                        Text {
                                            text: "\ue838\ue838\ue838\ue838\ue838"
                                            font.family: AppTheme.iconFontFamily
                                            font.pixelSize: 20
                                            color: AppPalette.star
                                        }
                                    }
                                }
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: page.controller.ratingText
                                    color: "white"
                                    font.pixelSize: 16
                                    font.weight: Font.Bold
                                }
                            }
                            Row {
                                spacing: 8
                                InfoChip {
                                    id: downloadsChip
                                    icon: "download"
                                    tint: AppPalette.success
                                    text: page.controller.downloadsText
                                }
                                InfoChip {
                                    icon: "storage"
                                    tint: page.primary
                                    text: page.shown.size
                                    // Whatever the download count leaves of the line.
                                    maxWidth: Math.max(60, body.width - 96 - downloadsChip.width - 8)
                                }
                            }
                        }
                    }

                    Row {
                        id: stats
                        width: parent.width
                        spacing: 12
                        readonly property real entrance: page.clock.progress(page.clock.time, 100, 600)
                        readonly property real cardWidth: (width - 2 * spacing) / 3
                        opacity: entrance
                        transform: Translate {
                            y: 30 * (1 - stats.entrance)
                        }
                        StatCard {
                            width: stats.cardWidth
                            icon: "category"
                            tint: AppPalette.accent
                            value: page.controller.categoryText
                            label: "分类"
                        }
                        StatCard {
                            width: stats.cardWidth
                            icon: "info"
                            tint: page.primary
                            value: page.shown.version
                            label: "版本"
                        }
                        StatCard {
                            width: stats.cardWidth
                            icon: "calendar_today"
                            tint: page.secondary
                            value: page.controller.releaseDateText
                            label: "发布"
                        }
                    }
                }

                // Screenshots: only when the game has any, and then without an entrance.
                Column {
                    objectName: "screenshotsSection"
                    visible: page.controller.hasScreenshots
                    width: parent.width
                    spacing: 12

                    Heading {
                        text: "游戏截图"
                    }
                    ListView {
                        id: shots
                        width: parent.width
                        height: 200
                        orientation: ListView.Horizontal
                        clip: true
                        model: page.controller.hasScreenshots ? page.shown.screenshots : []
                        readonly property real pageWidth: width * 0.8
                        snapMode: ListView.SnapOneItem
                        highlightRangeMode: ListView.StrictlyEnforceRange
                        preferredHighlightBegin: (width - pageWidth) / 2
                        preferredHighlightEnd: (width + pageWidth) / 2
                        highlightMoveDuration: 300
                        boundsBehavior: Flickable.StopAtBounds
                        onCurrentIndexChanged: page.controller.screenshotIndex = currentIndex
                        delegate: Item {
                            id: shot
                            required property int index
                            readonly property real distance: Math.abs((x - shots.contentX + width / 2) - shots.width / 2) / width
                            width: shots.pageWidth
                            height: shots.height
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: 6
                                radius: 16
                                scale: 1 - 0.3 * Math.min(1, shot.distance)
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop {
                                        position: 0
                                        color: page.withAlpha(page.primary, 0.3)
                                    }
                                    GradientStop {
                                        position: 1
                                        color: page.withAlpha(page.secondary, 0.3)
                                    }
                                }
                                MaterialIcon {
                                    anchors.centerIn: parent
                                    name: "image"
                                    size: 72
                                    color: "white"
                                }
                            }
                        }
                    }
                    Item {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: shotDots.width
                        height: 8
                        Row {
                            id: shotDots
                            spacing: 8
                            Repeater {
                                model: shots.count
                                delegate: Rectangle {
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: page.cardColor
                                }
                            }
                        }
                        Rectangle {
                            x: page.controller.screenshotIndex * 16
                            width: 8
                            height: 8
                            radius: 4
                            color: page.primary
                            Behavior on x {
                                NumberAnimation {
                                    duration: 300
                                }
                            }
                        }
                    }
                }

                // Description
                Column {
                    id: descriptionSection
                    width: parent.width
                    spacing: 12
                    readonly property real entrance: page.clock.progress(page.clock.time, 150, 600)
                    opacity: entrance
                    transform: Translate {
                        y: 30 * (1 - descriptionSection.entrance)
                    }
                    Heading {
                        text: "游戏介绍"
                    }
                    Rectangle {
                        width: parent.width
                        height: descriptionColumn.implicitHeight + 40
                        radius: 16
                        color: page.cardColor
                        Column {
                            id: descriptionColumn
                            x: 20
                            y: 20
                            width: parent.width - 40
                            spacing: 16
                            Label {
                                objectName: "descriptionText"
                                width: parent.width
                                text: page.shown.description
                                color: page.muted
                                font.pixelSize: 15
                                lineHeight: 1.6
                                wrapMode: Text.Wrap
                            }
                            Flow {
                                objectName: "tagPills"
                                visible: page.shown.tags.length > 0
                                width: parent.width
                                spacing: 8
                                Repeater {
                                    model: page.shown.tags
                                    delegate: Rectangle {
                                        id: pill
                                        required property string modelData
                                        width: Math.min(tagLabel.implicitWidth + 24, descriptionColumn.width)
                                        height: 30
                                        radius: 15
                                        color: page.withAlpha(page.primary, 0.1)
                                        border.width: 1
                                        border.color: page.withAlpha(page.primary, 0.3)
                                        Label {
                                            id: tagLabel
                                            anchors.centerIn: parent
                                            width: Math.min(implicitWidth, pill.width - 24)
                                            text: pill.modelData
                                            color: AppPalette.primaryText
                                            font.pixelSize: 13
                                            elide: Text.ElideRight
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // More information
                Column {
                    id: moreSection
                    width: parent.width
                    spacing: 12
                    readonly property real entrance: page.clock.progress(page.clock.time, 200, 600)
                    opacity: entrance
                    transform: Translate {
                        y: 30 * (1 - moreSection.entrance)
                    }
                    Heading {
                        text: "更多信息"
                    }
                    Rectangle {
                        width: parent.width
                        height: infoRows.implicitHeight + 16
                        radius: 16
                        color: page.cardColor
                        Column {
                            id: infoRows
                            x: 20
                            y: 8
                            width: parent.width - 40
                            Repeater {
                                model: [
                                    {
                                        label: "开发商",
                                        value: page.shown.developer
                                    },
                                    {
                                        label: "包名",
                                        value: page.shown.packageName
                                    },
                                    {
                                        label: "版本",
                                        value: page.shown.version
                                    },
                                    {
                                        label: "大小",
                                        value: page.shown.size
                                    },
                                    {
                                        label: "发布日期",
                                        value: page.controller.releaseDateText
                                    }
                                ]
                                delegate: Item {
                                    id: infoLine
                                    required property int index
                                    required property var modelData
                                    width: infoRows.width
                                    height: 48
                                    Label {
                                        id: infoLabel
                                        anchors.left: parent.left
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: infoLine.modelData.label
                                        color: page.muted
                                        font.pixelSize: 14
                                    }
                                    Label {
                                        anchors.right: parent.right
                                        anchors.left: infoLabel.right
                                        anchors.leftMargin: 24
                                        anchors.verticalCenter: parent.verticalCenter
                                        horizontalAlignment: Text.AlignRight
                                        text: infoLine.modelData.value
                                        color: "white"
                                        font.pixelSize: 14
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                    Rectangle {
                                        visible: infoLine.index < 4
                                        anchors.bottom: parent.bottom
                                        width: parent.width
                                        height: 1
                                        color: Qt.rgba(1, 1, 1, 0.06)
                                    }
                                }
                            }
                        }
                    }
                }

                // Similar games
                Column {
                    id: similarSection
                    width: parent.width
                    spacing: 12
                    readonly property real entrance: page.clock.progress(page.clock.time, 250, 600)
                    opacity: entrance
                    transform: Translate {
                        y: 30 * (1 - similarSection.entrance)
                    }
                    Heading {
                        text: "相似游戏"
                    }
                    ListView {
                        id: similar
                        objectName: "similarGames"
                        width: parent.width
                        height: 220
                        orientation: ListView.Horizontal
                        spacing: 16
                        clip: true
                        boundsBehavior: Flickable.DragAndOvershootBounds
                        model: page.controller.similarItems
                        delegate: Rectangle {
                            id: similarCard
                            required property int index
                            required property var modelData
                            // Catalogue games come with their record; the fixed titles have none.
                            readonly property bool hasRecord: modelData.game !== null && modelData.game !== undefined
                            width: 140
                            height: 220
                            radius: 12
                            color: page.cardColor
                            Accessible.role: Accessible.Button
                            Accessible.name: similarCard.modelData.title
                            Accessible.onPressAction: {
                                if (similarCard.hasRecord)
                                    page.controller.openSimilar(similarCard.modelData.game);
                            }
                            Rectangle {
                                x: 8
                                y: 8
                                width: parent.width - 16
                                height: 100
                                radius: 10
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop {
                                        position: 0
                                        color: page.primary
                                    }
                                    GradientStop {
                                        position: 1
                                        color: page.secondary
                                    }
                                }
                                MaterialIcon {
                                    anchors.centerIn: parent
                                    name: "sports_esports"
                                    size: 36
                                    color: "white"
                                }
                            }
                            Label {
                                x: 10
                                y: 116
                                width: parent.width - 20
                                text: similarCard.modelData.title
                                color: "white"
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                            Row {
                                x: 10
                                y: 158
                                spacing: 4
                                MaterialIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "star"
                                    size: 14
                                    color: AppPalette.star
                                }
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: similarCard.modelData.ratingText
                                    color: page.muted
                                    font.pixelSize: 12
                                }
                            }
                            Rectangle {
                                x: 8
                                y: 184
                                width: parent.width - 16
                                height: 28
                                radius: 8
                                color: viewArea.pressed ? Qt.darker(page.primary, 1.2) : page.primary
                                Label {
                                    anchors.centerIn: parent
                                    text: "查看"
                                    color: "white"
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                }
                                MouseArea {
                                    id: viewArea
                                    anchors.fill: parent
                                    enabled: similarCard.hasRecord
                                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                    onClicked: page.controller.openSimilar(similarCard.modelData.game)
                                }
                            }
                        }
                    }
                }

                Item {
                    width: 1
                    height: 100
                }
            }
        }
    }

    // The header: 300 high at the top of the page, collapsing to a 56 high bar.
    Rectangle {
        id: header
        width: parent.width
        height: Math.max(56, 300 - Math.max(0, scroller.contentY))
        color: AppPalette.background
        clip: true

        Item {
            id: headerBackground
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 300
            opacity: Math.min(1, (header.height - 56) / 120)
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: page.withAlpha(page.primary, 0.8)
                    }
                    GradientStop {
                        position: 1
                        color: page.withAlpha(page.secondary, 0.6)
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: "transparent"
                    }
                    GradientStop {
                        position: 1
                        color: Qt.rgba(0, 0, 0, 0.7)
                    }
                }
            }
            Column {
                objectName: "headerNameBlock"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 20
                spacing: 8
                opacity: 1 - page.headerValue
                Item {
                    width: parent.width
                    height: bigName.implicitHeight
                    Label {
                        x: 1
                        y: 2
                        width: parent.width
                        text: bigName.text
                        font: bigName.font
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Qt.rgba(0, 0, 0, 0.45)
                    }
                    Label {
                        id: bigName
                        width: parent.width
                        text: page.shown.name
                        color: "white"
                        font.pixelSize: 32
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Label {
                    width: parent.width
                    text: page.shown.developer
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font.pixelSize: 16
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        // The collapsed bar's title.
        Label {
            objectName: "collapsedTitle"
            anchors.left: parent.left
            anchors.leftMargin: 72
            anchors.right: parent.right
            anchors.rightMargin: 120
            y: 0
            height: 56
            verticalAlignment: Text.AlignVCenter
            text: page.shown.name
            color: "white"
            font.pixelSize: 20
            font.weight: Font.Bold
            elide: Text.ElideRight
            maximumLineCount: 1
            opacity: page.headerValue
        }

        HeaderButton {
            id: backButton
            x: 12
            y: 8
            icon: "arrow_back"
            Accessible.name: "返回"
            onClicked: Navigation.pop(undefined)
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 12
            y: 8
            spacing: 8
            HeaderButton {
                objectName: "favoriteButton"
                icon: page.controller.isFavorite ? "favorite" : "favorite_border"
                iconColor: page.controller.isFavorite ? AppPalette.danger : "white"
                Accessible.role: Accessible.CheckBox
                Accessible.name: "收藏"
                Accessible.checkable: true
                Accessible.checked: page.controller.isFavorite
                Accessible.onToggleAction: page.controller.toggleFavorite()
                onClicked: page.controller.toggleFavorite()
            }
            HeaderButton {
                objectName: "shareButton"
                icon: "share"
                Accessible.name: "分享"
                onClicked: page.controller.shareGame()
            }
        }
    }

    // The main action button.
    Rectangle {
        id: mainAction
        objectName: "mainActionButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        width: actionRow.implicitWidth + 40
        height: 56
        radius: 16
        // White on the primary; dark on the green and the grey of "暂不支持本平台", where white
        // measures 2.7 to 1.
        readonly property color ink: AppPalette.readableOn(page.controller.mainActionColor)
        color: actionArea.pressed ? Qt.darker(page.controller.mainActionColor, 1.15) : page.controller.mainActionColor
        scale: page.headerValue
        visible: scale > 0
        enabled: scale > 0
        activeFocusOnTab: true
        Keys.onReturnPressed: page.controller.runMainAction()
        Keys.onEnterPressed: page.controller.runMainAction()
        Keys.onSpacePressed: page.controller.runMainAction()
        Accessible.role: Accessible.Button
        Accessible.name: page.controller.mainActionLabel
        Accessible.focusable: true
        Accessible.onPressAction: page.controller.runMainAction()
        FocusRing {
            targetRadius: mainAction.radius
        }
        Row {
            id: actionRow
            anchors.centerIn: parent
            spacing: 8
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: page.controller.mainActionIcon
                color: mainAction.ink
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: page.controller.mainActionLabel
                color: mainAction.ink
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
        }
        MouseArea {
            id: actionArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: page.controller.runMainAction()
        }
    }

    ShareGameSheet {
        id: shareSheet
        objectName: "shareSheet"
        onCopyLink: page.controller.copyLink()
    }

    component Heading: Label {
        color: "white"
        font.pixelSize: 20
        font.weight: Font.Bold
    }

    component HeaderButton: Rectangle {
        id: button
        property string icon
        property color iconColor: "white"
        signal clicked
        width: 40
        height: 40
        radius: 12
        Accessible.role: Accessible.Button
        Accessible.focusable: true
        Accessible.onPressAction: button.clicked()
        activeFocusOnTab: true
        Keys.onReturnPressed: button.clicked()
        Keys.onEnterPressed: button.clicked()
        Keys.onSpacePressed: button.clicked()
        FocusRing {
            targetRadius: button.radius
        }
        color: buttonArea.pressed ? Qt.rgba(0, 0, 0, 0.45) : Qt.rgba(0, 0, 0, 0.3)
        MaterialIcon {
            anchors.centerIn: parent
            name: button.icon
            color: button.iconColor
        }
        MouseArea {
            id: buttonArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
    }

    component InfoChip: Rectangle {
        id: chip
        property string icon
        property color tint
        property string text
        property real maxWidth: 400
        width: Math.min(chipRow.implicitWidth + 20, maxWidth)
        height: 30
        radius: 15
        color: page.withAlpha(tint, 0.1)
        Row {
            id: chipRow
            anchors.verticalCenter: parent.verticalCenter
            x: 10
            spacing: 6
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: chip.icon
                size: 16
                color: chip.tint
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, chip.maxWidth - 42)
                text: chip.text
                color: chip.tint
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
    }

    component StatCard: Rectangle {
        id: stat
        property string icon
        property color tint
        property string value
        property string label
        height: 104
        radius: 16
        color: page.cardColor
        Column {
            anchors.centerIn: parent
            width: parent.width - 24
            spacing: 6
            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: stat.icon
                color: stat.tint
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: stat.value
                color: "white"
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: stat.label
                color: page.muted
                font.pixelSize: 12
            }
        }
    }
}
