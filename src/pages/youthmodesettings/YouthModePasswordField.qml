import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// A six-digit password field of the youth mode screens: lock symbol in front, an optional
// eye button behind, digits only, each masked with "•" unless shown.
ColumnLayout {
    id: root

    property string label
    property string hint: "请输入6位数字密码"
    property string text
    property bool shown: false
    property bool eyeVisible: true
    property alias field: input

    signal edited(string text)
    signal eyeClicked

    spacing: 6

    Label {
        visible: root.label.length > 0
        text: root.label
        color: AppPalette.muted
        font.pixelSize: 13
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 52
        radius: 12
        color: AppPalette.raised
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? AppPalette.primary : Qt.rgba(1, 1, 1, 0.08)

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 4
            spacing: 10

            MaterialIcon {
                name: "lock_outline"
                size: 20
                color: AppPalette.muted
            }

            TextField {
                id: input
                Layout.fillWidth: true
                text: root.text
                placeholderText: root.hint
                placeholderTextColor: AppPalette.withAlpha(AppPalette.muted, 0.6)
                color: "white"
                font.pixelSize: 16
                echoMode: root.shown ? TextInput.Normal : TextInput.Password
                passwordCharacter: "•"
                passwordMaskDelay: 0
                maximumLength: 6
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator {
                    regularExpression: /[0-9]{0,6}/
                }
                background: Item {}
                topPadding: 0
                bottomPadding: 0
                leftPadding: 0
                rightPadding: 0
                verticalAlignment: TextInput.AlignVCenter
                selectByMouse: true
                onTextEdited: root.edited(text)
                // A password field to a screen reader, even while the eye shows the digits on
                // screen: they are never read aloud.
                // Read by the program's own accessible interface for text fields (Qt Quick resets
                // Accessible.passwordEdit whenever the echo mode changes).
                readonly property bool secret: true
                Accessible.name: root.label.length > 0 ? root.label : root.hint
                Accessible.passwordEdit: true
            }

            ToolButton {
                visible: root.eyeVisible
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                contentItem: MaterialIcon {
                    name: root.shown ? "visibility_off" : "visibility"
                    size: 22
                    color: AppPalette.muted
                }
                Accessible.name: root.shown ? "隐藏密码" : "显示密码"
                onClicked: root.eyeClicked()
            }
        }
    }
}
