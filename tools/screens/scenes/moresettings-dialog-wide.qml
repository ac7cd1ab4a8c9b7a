// size: 1920x1080
// delay: 4000
// signin: 13800138000
import QtQuick
import Lumora

MoreSettingsPage {
    id: page
    Timer {
        interval: 2000
        running: true
        onTriggered: page.showDeleteAccountDialog()
    }
}
