pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// "我的": the account header, the figures, the menu of further screens and the footer.
// Fixed colours: background #0D1421, cards #1E2746, accent #6C5CE7.
Item {
    id: page
    objectName: "profilePage"

    // Handed down by the main frame; only the youth-mode row shows it.
    property bool isYouthMode: false

    property ProfilePageController controller: ProfilePageController {
        isYouthMode: page.isYouthMode
        onThemeOptionsRequested: themeSheet.show()
        onAboutDialogRequested: aboutDialog.open()
    }

    readonly property real headerExpanded: 200
    readonly property real headerCollapsed: 56
    readonly property real headerHeight: Math.max(headerCollapsed, headerExpanded - Math.max(0, flick.contentY))
    // 0 to 1 over 800 ms when the page opens.
    property real headerFade: 0

    NumberAnimation on headerFade {
        from: 0
        to: 1
        duration: 800
        easing.type: Easing.OutQuart
    }

    component Figure: ColumnLayout {
        id: figure
        property string symbol
        property color tint
        property string value
        property string label
        // Equal thirds, whatever the values' widths. A layout only grows when something in it
        // can, hence the labels that fill.
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 4
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: figure.symbol
            size: 26
            color: figure.tint
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: figure.value
            color: "white"
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: figure.label
            color: AppPalette.muted
            font.pixelSize: 12
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.background
    }

    Flickable {
        id: flick
        objectName: "profileScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + page.headerExpanded + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            width: Math.min(800, flick.width - 32)
            x: (flick.width - width) / 2
            y: page.headerExpanded + 16
            spacing: 20

            // Figures
            Rectangle {
                objectName: "figuresCard"
                Layout.fillWidth: true
                Layout.preferredHeight: 112
                radius: 20
                color: AppPalette.surface
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 16
                    Figure {
                        objectName: "favoritesFigure"
                        symbol: "favorite"
                        tint: AppPalette.danger
                        value: page.controller.favoritesText
                        label: "收藏"
                    }
                    Rectangle {
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 48
                        color: AppPalette.raised
                    }
                    Figure {
                        objectName: "pointsFigure"
                        symbol: "stars"
                        tint: AppPalette.warning
                        value: page.controller.pointsText
                        label: "积分"
                    }
                    Rectangle {
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 48
                        color: AppPalette.raised
                    }
                    Figure {
                        objectName: "coinsFigure"
                        symbol: "monetization_on"
                        tint: AppPalette.accent
                        value: page.controller.coinsText
                        label: "Lumora币"
                    }
                }
            }

            // Menu
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: page.controller.menuRows
                    delegate: Rectangle {
                        id: row
                        required property int index
                        required property var modelData
                        readonly property bool youthRow: modelData.key === "youthMode"

                        objectName: "menuRow_" + modelData.key
                        Layout.fillWidth: true
                        Layout.preferredHeight: 72
                        radius: 16
                        activeFocusOnTab: true
                        Keys.onReturnPressed: page.controller.openMenuRow(row.modelData.key)
                        Keys.onEnterPressed: page.controller.openMenuRow(row.modelData.key)
                        Keys.onSpacePressed: page.controller.openMenuRow(row.modelData.key)
                        Accessible.role: Accessible.MenuItem
                        Accessible.name: row.modelData.title
                        Accessible.description: row.youthRow ? page.controller.youthModeSubtitle : row.modelData.subtitle
                        Accessible.focusable: true
                        Accessible.onPressAction: page.controller.openMenuRow(row.modelData.key)
                        Keys.onUpPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(row, false)
                        Keys.onDownPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(row, true)
                        FocusRing {
                            targetRadius: row.radius
                        }
                        color: rowArea.containsMouse ? AppPalette.raised : AppPalette.surface
                        opacity: 0
                        transform: Translate {
                            id: slide
                            y: 30
                        }

                        SequentialAnimation {
                            running: true
                            PauseAnimation {
                                duration: row.index * 80
                            }
                            ParallelAnimation {
                                NumberAnimation {
                                    target: row
                                    property: "opacity"
                                    to: 1
                                    duration: 500
                                    easing.type: Easing.OutCubic
                                }
                                NumberAnimation {
                                    target: slide
                                    property: "y"
                                    to: 0
                                    duration: 500
                                    easing.type: Easing.OutCubic
                                }
                            }
                        }

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 12
                            spacing: 14
                            Rectangle {
                                Layout.preferredWidth: 44
                                Layout.preferredHeight: 44
                                radius: 12
                                color: AppPalette.withAlpha(AppPalette.primary, 0.15)
                                MaterialIcon {
                                    anchors.centerIn: parent
                                    name: row.modelData.icon
                                    size: 24
                                    color: AppPalette.primaryText
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 3
                                Label {
                                    text: row.modelData.title
                                    color: "white"
                                    font.pixelSize: 16
                                    font.weight: Font.Medium
                                }
                                Label {
                                    objectName: "subtitle"
                                    Layout.fillWidth: true
                                    text: row.youthRow ? page.controller.youthModeSubtitle : row.modelData.subtitle
                                    color: AppPalette.muted
                                    font.pixelSize: 13
                                    elide: Text.ElideRight
                                }
                            }
                            Rectangle {
                                objectName: "youthBadge"
                                visible: row.youthRow && page.controller.isYouthMode
                                Layout.preferredWidth: badgeLabel.implicitWidth + 16
                                Layout.preferredHeight: 24
                                radius: 12
                                color: AppPalette.primary
                                Label {
                                    id: badgeLabel
                                    anchors.centerIn: parent
                                    text: "已开启"
                                    color: "white"
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                }
                            }
                            MaterialIcon {
                                name: "chevron_right"
                                size: 24
                                color: AppPalette.muted
                            }
                        }
                        MouseArea {
                            id: rowArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: page.controller.openMenuRow(row.modelData.key)
                        }
                    }
                }
            }

            // Footer
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 16
                spacing: 8
                ProfileLogo {
                    Layout.alignment: Qt.AlignHCenter
                    size: 64
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 4
                    text: "Lumora游戏平台"
                    color: "white"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "v1.0.0"
                    color: AppPalette.muted
                    font.pixelSize: 13
                }
                Label {
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    text: "Lumora游戏平台是一款精美的游戏盒子应用，为您提供最新最热门的游戏资源和优质的游戏体验。"
                    color: AppPalette.muted
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    lineHeight: 1.3
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 4
                    text: "© 2024 Lumora游戏平台. All rights reserved."
                    color: AppPalette.faint
                    font.pixelSize: 12
                }
            }
        }
    }

    // The collapsing header, over the scrolling content.
    Rectangle {
        id: header
        objectName: "profileHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: page.headerHeight
        clip: true
        // From the brand colour to a deeper purple: white text reads at 4.5:1 or more across
        // the whole band (towards the light violet it fell to 2.4:1).
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: AppPalette.headerStart
            }
            GradientStop {
                position: 1
                color: AppPalette.headerEnd
            }
        }

        // Signed out, the header says "点击登录": a click anywhere on it signs in.
        MouseArea {
            objectName: "signInHeaderArea"
            anchors.fill: parent
            enabled: !page.controller.signedIn
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            Accessible.role: Accessible.Button
            Accessible.name: "点击登录"
            Accessible.ignored: !enabled
            Accessible.onPressAction: page.controller.handleAvatarTap()
            onClicked: page.controller.handleAvatarTap()
        }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 22 - (page.headerExpanded - page.headerHeight) / 2
            spacing: 8
            opacity: page.headerFade * Math.max(0, (page.headerHeight - 110) / (page.headerExpanded - 110))

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 80
                height: 80
                VipAnimatedAvatar {
                    objectName: "profileAvatar"
                    visible: page.controller.signedIn
                    size: 80
                    user: page.controller.user
                    Accessible.role: Accessible.Button
                    Accessible.name: "个人信息"
                    Accessible.onPressAction: page.controller.handleAvatarTap()
                    onTap: page.controller.handleAvatarTap()
                }
                Rectangle {
                    objectName: "signedOutAvatar"
                    visible: !page.controller.signedIn
                    anchors.fill: parent
                    radius: 40
                    color: Qt.rgba(1, 1, 1, 0.2)
                    border.width: 2
                    border.color: Qt.rgba(1, 1, 1, 0.35)
                    Accessible.role: Accessible.Button
                    Accessible.name: "登录"
                    Accessible.onPressAction: page.controller.handleAvatarTap()
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "person_outline"
                        size: 44
                        color: "white"
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.controller.handleAvatarTap()
                    }
                }
            }
            Label {
                objectName: "nameLine"
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.controller.nameLine
                color: "white"
                font.pixelSize: 22
                font.weight: Font.Bold
            }
            Label {
                objectName: "idLine"
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.controller.idLine
                color: "white"
                font.pixelSize: 14
            }
        }
    }

    ProfileThemeSheet {
        id: themeSheet
        controller: page.controller
    }

    ProfileAboutDialog {
        id: aboutDialog
        website: VelarinApp.supportWebsite
        email: VelarinApp.supportEmail
    }
}
