import QtQuick
import QtQuick.Controls
import Lumora

// An empty page with a title and a back button, for a route whose screen is not built yet.
Page {
    id: page
    property string pageTitle
    background: Rectangle {
        color: AppPalette.background
    }
    header: ToolBar {
        background: Rectangle {
            color: ThemeManager.currentTheme.appBarBackground
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            ToolButton {
                visible: Navigation.canGoBack
                text: "\ue5c4"
                font.family: AppTheme.iconFontFamily
                Accessible.name: "返回"
                font.pixelSize: 24
                onClicked: Navigation.pop(undefined)
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: page.pageTitle
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: ThemeManager.currentTheme.appBarForeground
            }
        }
    }
}
