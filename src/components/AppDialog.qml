import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// The one dialog of the program: a rounded surface (radius 16) over a dark shade, the title in
// the theme's title style with an optional symbol before it, the body, and the buttons inset
// from the corner. `rejectText` and `acceptText` give the usual two buttons; a dialog with
// other buttons puts its own AppButtons in the body.
Dialog {
    id: dialog

    property string iconName
    property color iconColor: AppPalette.primary
    property string rejectText
    property string acceptText
    // The confirming button is drawn in the danger colour when it removes data.
    property bool danger: false
    property bool acceptEnabled: true
    // A dialog that checks its input before it closes handles `acceptClicked` and closes itself.
    property bool acceptCloses: true
    signal acceptClicked
    // Screens that draw in fixed dark colours keep dark dialogs in the light theme too.
    property bool dark: ThemeManager.isDarkMode
    readonly property themeData theme: dark ? AppTheme.darkTheme : AppTheme.lightTheme
    readonly property color surfaceColor: theme.surface
    readonly property color textColor: theme.text
    readonly property color secondaryTextColor: theme.secondaryText
    default property alias body: bodyColumn.data

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(440, parent ? parent.width - 48 : 440)
    padding: 24
    topPadding: 12
    bottomPadding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The dialog takes the keyboard while it is open (Esc closes it, not the screen below) and
    // gives it back to the control that opened it when it closes.
    focus: true
    property Item opener: null

    function within(item, ancestor) {
        for (let it = item; it; it = it.parent) {
            if (it === ancestor)
                return true;
        }
        return false;
    }
    onAboutToShow: opener = KeyboardFocus.focusedItem(dialog.parent)
    // The first control: a field of the body that asks for the focus keeps it; otherwise the
    // confirming button, or the way out when confirming removes data.
    onOpened: {
        if (dialog.within(KeyboardFocus.focusedItem(dialog.parent), bodyColumn))
            return;
        if (acceptButton.visible && acceptButton.enabled && !(dialog.danger && rejectButton.visible))
            acceptButton.forceActiveFocus(Qt.PopupFocusReason);
        else if (rejectButton.visible)
            rejectButton.forceActiveFocus(Qt.PopupFocusReason);
        else {
            // Buttons of its own in the body.
            const first = bodyColumn.nextItemInFocusChain(true);
            if (first && dialog.within(first, bodyColumn))
                first.forceActiveFocus(Qt.PopupFocusReason);
        }
    }
    onClosed: {
        const back = opener;
        opener = null;
        KeyboardFocus.restoreFocus(back);
    }
    Material.theme: dark ? Material.Dark : Material.Light
    Material.accent: AppPalette.primary
    Material.foreground: textColor

    Overlay.modal: Rectangle {
        color: AppPalette.shade
    }

    background: Rectangle {
        color: dialog.surfaceColor
        radius: 16
    }

    header: Item {
        visible: dialog.title.length > 0
        implicitHeight: visible ? headerRow.implicitHeight + 24 : 0
        RowLayout {
            id: headerRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            spacing: 10
            MaterialIcon {
                visible: dialog.iconName.length > 0
                name: dialog.iconName
                color: dialog.iconColor
                size: 26
            }
            Label {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                text: dialog.title
                color: dialog.textColor
                font.pixelSize: AppTheme.styleSize(AppTheme.HeadlineLarge)
                font.weight: AppTheme.styleWeight(AppTheme.HeadlineLarge)
                elide: Text.ElideRight
            }
        }
    }

    contentItem: ColumnLayout {
        id: bodyColumn
        spacing: 12
    }

    footer: Item {
        implicitHeight: dialog.rejectText.length > 0 || dialog.acceptText.length > 0 ? buttonRow.implicitHeight + 24 + 20 : 24
        RowLayout {
            id: buttonRow
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            spacing: 12
            AppButton {
                id: rejectButton
                objectName: "dialogReject"
                visible: dialog.rejectText.length > 0
                flat: true
                color: dialog.secondaryTextColor
                text: dialog.rejectText
                onClicked: dialog.reject()
            }
            AppButton {
                id: acceptButton
                objectName: "dialogAccept"
                visible: dialog.acceptText.length > 0
                enabled: dialog.acceptEnabled
                color: dialog.danger ? AppPalette.danger : AppPalette.primary
                text: dialog.acceptText
                onClicked: {
                    dialog.acceptClicked();
                    if (dialog.acceptCloses)
                        dialog.accept();
                }
            }
        }
    }
}
