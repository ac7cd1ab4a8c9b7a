import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// An access limit: the message, "确定", and "去认证" when the message speaks of the real-name
// check.
GameActionDialog {
    id: dialog

    property string message
    property bool offerVerification: false

    signal goVerify

    heading: "访问限制"

    Label {
        Layout.fillWidth: true
        text: dialog.message
        color: AppPalette.muted
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }

    rejectText: "确定"
    acceptText: dialog.offerVerification ? "去认证" : ""
    onAccepted: dialog.goVerify()
}
