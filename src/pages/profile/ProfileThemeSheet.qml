pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// "选择主题": dark, light and the not yet available "跟随系统". It shows the theme as it was when
// it opened (the controller keeps that) and does not follow later changes.
BottomSheet {
    id: sheet
    objectName: "themeSheet"

    property ProfilePageController controller
    readonly property bool dark: controller ? controller.themeSheetDark : true
    readonly property themeData theme: dark ? AppTheme.darkTheme : AppTheme.lightTheme
    property color primary: AppPalette.primary

    function show() {
        primary = ThemeManager.currentTheme.primary;
        open();
    }

    Connections {
        target: sheet.controller
        function onThemeSheetCloseRequested() {
            sheet.close();
        }
    }

    component Option: Rectangle {
        id: option
        property string title
        property string subtitle
        property color swatch
        property bool selected: false
        property bool available: true
        signal chosen

        width: parent ? parent.width : 0
        height: 72
        radius: 14
        activeFocusOnTab: available
        Keys.onReturnPressed: option.chosen()
        Keys.onEnterPressed: option.chosen()
        Keys.onSpacePressed: option.chosen()
        Accessible.role: Accessible.RadioButton
        Accessible.name: option.title
        Accessible.description: option.subtitle
        Accessible.checkable: true
        Accessible.checked: option.selected
        Accessible.focusable: option.available
        Accessible.onPressAction: option.chosen()
        Accessible.onToggleAction: option.chosen()
        Keys.onUpPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(option, false)
        Keys.onDownPressed: event => event.accepted = KeyboardFocus.moveWithinGroup(option, true)
        FocusRing {
            targetRadius: option.radius
        }
        color: sheet.theme.raised
        border.width: selected ? 2 : 0
        border.color: sheet.primary

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 14
            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 10
                color: option.swatch
                border.width: 1
                border.color: sheet.theme.outline
                MaterialIcon {
                    anchors.centerIn: parent
                    visible: option.selected
                    name: "check"
                    size: 22
                    color: sheet.primary
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                // Filling, so the text column takes the row's free width.
                Label {
                    Layout.fillWidth: true
                    text: option.title
                    color: option.available ? sheet.theme.text : sheet.theme.secondaryText
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Label {
                    text: option.subtitle
                    color: sheet.theme.secondaryText
                    font.pixelSize: 13
                }
            }
            Rectangle {
                visible: !option.available
                Layout.preferredWidth: soon.implicitWidth + 16
                Layout.preferredHeight: 24
                radius: 12
                color: AppPalette.warning
                Label {
                    id: soon
                    anchors.centerIn: parent
                    text: "即将推出"
                    color: AppPalette.readableOn(AppPalette.warning)
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: option.available
            cursorShape: option.available ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: option.chosen()
        }
    }

    // White on the light theme; the shade stays the shared sheet's.
    background: Rectangle {
        color: sheet.theme.surface
        radius: 20
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 20
            color: parent.color
        }
    }

    Rectangle {
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        width: 40
        height: 4
        radius: 2
        color: sheet.theme.outline
    }
    Label {
        topPadding: 4
        bottomPadding: 8
        text: "选择主题"
        color: sheet.theme.text
        font.pixelSize: 20
        font.weight: Font.Bold
    }
    Option {
        objectName: "darkOption"
        title: "深色主题"
        subtitle: "使用深色背景"
        swatch: AppPalette.background
        selected: sheet.dark
        onChosen: sheet.controller.chooseThemeOption("dark")
    }
    Option {
        objectName: "lightOption"
        title: "浅色主题"
        subtitle: "使用浅色背景"
        swatch: AppTheme.lightTheme.background
        selected: !sheet.dark
        onChosen: sheet.controller.chooseThemeOption("light")
    }
    Option {
        objectName: "systemOption"
        title: "跟随系统"
        subtitle: "根据系统设置自动切换"
        swatch: sheet.dark ? AppPalette.background : AppTheme.lightTheme.background
        available: false
        onChosen: sheet.controller.chooseThemeOption("system")
    }
}
