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
        color: "#B2B9CC"
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        background: null
        padding: 16
        topPadding: 4
        Button {
            text: "确定"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            visible: dialog.offerVerification
            text: "去认证"
            highlighted: true
            onClicked: {
                dialog.close();
                dialog.goVerify();
            }
        }
    }
}
