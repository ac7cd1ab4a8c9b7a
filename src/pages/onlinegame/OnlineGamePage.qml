import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// Hands a browser game to the default browser, says so, and closes itself two seconds after a
// hand-over that worked; after one that failed it shows the error until the user retries or
// goes back.
Item {
    id: page
    objectName: "onlineGamePage"

    property game game
    // The hand-over runs as the page opens; the screen tool turns it off to picture the
    // confirmation panel on a machine without a browser.
    property bool handOverOnOpen: true

    readonly property color primary: AppPalette.primary

    property OnlineGamePageController controller: OnlineGamePageController {
        game: page.game
        onCloseRequested: {
            // Only while this page is the one shown: a user who has left it is not followed.
            if (page.StackView.status === StackView.Active)
                Navigation.pop(undefined);
        }
    }

    Component.onCompleted: {
        if (handOverOnOpen)
            controller.openInBrowser();
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.background
    }

    PageHeader {
        id: topBar
        width: parent.width
        height: 56
        color: page.primary
        title: page.game.name
        titleWeight: Font.Bold

        ToolButton {
            id: openButton
            objectName: "openInBrowserButton"
            Accessible.name: "在浏览器中打开"
            contentItem: MaterialIcon {
                name: "open_in_browser"
                color: "white"
            }
            ToolTip.visible: hovered
            ToolTip.text: "在浏览器中打开"
            onClicked: page.controller.openInBrowser()
        }
    }

    Item {
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Rectangle {
            id: panel
            objectName: page.controller.hasError ? "errorPanel" : "openedPanel"
            anchors.centerIn: parent
            // A dialog's width at most: a long name wraps and is cut inside it rather than
            // stretching the panel across a wide window.
            width: Math.min(parent.width - 64, AppPalette.sheetMaxWidth, Math.max(420, content.implicitWidth + 48))
            height: Math.min(parent.height - 64, content.implicitHeight + 48)
            radius: 20
            color: AppPalette.surface

            ColumnLayout {
                id: content
                anchors.fill: parent
                anchors.margins: 24
                spacing: 16

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: 88
                    height: 88
                    radius: 44
                    color: page.controller.hasError ? AppPalette.withAlpha(AppPalette.danger, 0.15) : AppPalette.withAlpha(AppPalette.primary, 0.15)
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: page.controller.hasError ? "error_outline" : "open_in_browser"
                        size: 48
                        color: page.controller.hasError ? AppPalette.danger : page.primary
                    }
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: panel.width - 48
                    text: page.controller.hasError ? "加载失败" : "游戏已在浏览器中打开"
                    color: "white"
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "panelMessage"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: Math.min(implicitWidth, panel.width - 48)
                    Layout.maximumWidth: panel.width - 48
                    horizontalAlignment: Text.AlignHCenter
                    // The name is isolated (first-strong isolate) so that a right-to-left name
                    // cannot reorder the sentence around it; a long one is cut, never the
                    // instruction line below.
                    text: page.controller.hasError ? page.controller.errorMessage : "\u2068" + page.game.name + "\u2069 已在您的默认浏览器中打开。"
                    color: AppPalette.muted
                    font.pixelSize: 15
                    lineHeight: 1.3
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "panelInstruction"
                    visible: !page.controller.hasError
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: panel.width - 48
                    horizontalAlignment: Text.AlignHCenter
                    text: "请查看浏览器窗口开始游戏。"
                    color: AppPalette.muted
                    font.pixelSize: 15
                    lineHeight: 1.3
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    spacing: 16
                    AppButton {
                        objectName: "retryButton"
                        text: page.controller.hasError ? "重试" : "重新打开"
                        iconName: "refresh"
                        color: page.primary
                        onClicked: page.controller.openInBrowser()
                    }
                    AppButton {
                        objectName: "backButton"
                        text: "返回"
                        Accessible.description: "离开在线游戏，浏览器中的游戏不受影响"
                        iconName: "arrow_back"
                        outlined: true
                        color: AppPalette.primaryText
                        onClicked: Navigation.pop(undefined)
                    }
                }
            }
        }
    }
}
