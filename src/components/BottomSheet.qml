import QtQuick
import QtQuick.Controls
import Lumora

// A sheet that slides up from the bottom of the window; its content goes in `content`.
Popup {
    id: sheet

    default property alias content: column.data
    property string title
    // 0: below the window edge, 1: fully raised. The position follows the sheet's height as
    // its rows are laid out, so the first opening rises to the right place too.
    property real raised: 0

    parent: Overlay.overlay
    modal: true
    // Full width on a narrow window; on a wide one a column of readable width, centred.
    width: parent ? Math.min(parent.width, AppPalette.sheetMaxWidth) : 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height - height * raised : 0
    height: Math.min(column.implicitHeight + topPadding + bottomPadding, parent ? parent.height * 0.8 : 600)
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Takes the keyboard while open (Esc closes it, Tab walks its rows), starting on its first
    // row, and gives it back to the control that opened it.
    focus: true
    property Item opener: null
    onAboutToShow: opener = KeyboardFocus.focusedItem(sheet.parent)
    onOpened: {
        const first = column.nextItemInFocusChain(true);
        let inside = false;
        for (let it = first; it; it = it.parent) {
            if (it === column)
                inside = true;
        }
        if (inside)
            first.forceActiveFocus(Qt.PopupFocusReason);
    }
    onClosed: {
        const back = opener;
        opener = null;
        KeyboardFocus.restoreFocus(back);
    }

    Overlay.modal: Rectangle {
        color: AppPalette.shade
    }

    background: Rectangle {
        color: AppPalette.surface
        radius: 20
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 20
            color: parent.color
        }
    }

    enter: Transition {
        NumberAnimation {
            property: "raised"
            from: 0
            to: 1
            duration: 250
            easing.type: Easing.OutCubic
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "raised"
            from: 1
            to: 0
            duration: 200
            easing.type: Easing.InCubic
        }
    }

    contentItem: Flickable {
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: parent.width
            spacing: 8
            Label {
                visible: sheet.title.length > 0
                text: sheet.title
                font.pixelSize: AppTheme.styleSize(AppTheme.HeadlineLarge)
                font.weight: AppTheme.styleWeight(AppTheme.HeadlineLarge)
                color: "white"
            }
        }
    }
}
