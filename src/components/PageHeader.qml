import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// The bar at the top of a page opened over another: a back arrow, the page's title and, at the
// right end, the page's own actions (tool buttons written inside the header). It serves as a
// Page's `header` or anchored at the top of any other page.
Rectangle {
    id: header

    property string title
    // Tests and the screen tool find a page's title by this name.
    property string titleObjectName: "pageTitle"
    property color foreground: "white"
    property int titleSize: 20
    property int titleWeight: Font.DemiBold
    property bool backVisible: true
    // When false the page handles `backClicked` itself instead of going back one page.
    property bool popOnBack: true
    readonly property alias backButton: back
    default property alias actions: trailing.data

    signal backClicked

    implicitWidth: row.implicitWidth
    implicitHeight: 60
    color: AppPalette.background

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 8

        ToolButton {
            id: back
            objectName: "backButton"
            visible: header.backVisible
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: "返回"
            contentItem: MaterialIcon {
                name: "arrow_back"
                color: header.foreground
            }
            // A page opened as the first screen has nothing below it: back then leads to the main
            // frame (through the start, as after a sign-out), so every page keeps its way out.
            onClicked: {
                header.backClicked();
                if (!header.popOnBack)
                    return;
                if (Navigation.canGoBack)
                    Navigation.pop(undefined);
                else
                    Navigation.clearAndOpenRoute("/");
            }
        }
        Label {
            id: titleLabel
            objectName: header.titleObjectName
            Layout.fillWidth: true
            Layout.leftMargin: back.visible ? 4 : 12
            text: header.title
            color: header.foreground
            font.pixelSize: header.titleSize
            font.weight: header.titleWeight
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.Heading
            Accessible.name: header.title
        }
        Row {
            id: trailing
            Layout.alignment: Qt.AlignVCenter
            spacing: 0
        }
    }
}
