import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// The one confirmation dialog: a plain "取消" that only closes, and a confirming button that is
// drawn in the danger colour when data is removed.
AppDialog {
    id: dialog

    property string message
    property string confirmText: "确定"

    signal confirmed

    rejectText: "取消"
    acceptText: confirmText

    Label {
        Layout.fillWidth: true
        text: dialog.message
        wrapMode: Text.Wrap
        font.pixelSize: 15
        lineHeight: 1.3
        color: dialog.secondaryTextColor
    }

    onAccepted: dialog.confirmed()
}
