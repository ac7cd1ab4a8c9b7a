// size: 1920x1080
// delay: 4500
// signin: 13800138000
import QtQuick
import Lumora

ProfilePage {
    id: page
    Timer {
        interval: 2000
        running: true
        onTriggered: page.controller.openMenuRow("theme")
    }
}
