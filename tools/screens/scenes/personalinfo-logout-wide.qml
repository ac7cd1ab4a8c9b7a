// size: 1920x1080
// delay: 4500
// signin: 13800138000
import QtQuick
import Lumora

PersonalInfoPage {
    id: page
    Timer {
        interval: 1200
        running: true
        onTriggered: page.controller.handleLogout()
    }
}
