// size: 1600x1000
// delay: 1800
// signin: 13800138000
import QtQuick
import Lumora

MoreSettingsPage {
    id: page
    Timer {
        interval: 900
        running: true
        onTriggered: page.showDeleteAccountDialog()
    }
}
