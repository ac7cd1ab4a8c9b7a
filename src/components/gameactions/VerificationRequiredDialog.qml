import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// The game card's refusal from the record on this computer: not verified, or not 18 yet.
GameActionDialog {
    id: dialog

    property string message

    signal goVerify

    iconName: "verified_user"
    iconColor: AppPalette.warning
    heading: "需要实名认证"

    Label {
        Layout.fillWidth: true
        text: dialog.message
        color: AppPalette.muted
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }

    rejectText: "取消"
    acceptText: "去认证"
    onAccepted: dialog.goVerify()
}
