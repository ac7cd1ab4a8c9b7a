// size: 1920x1080
// delay: 4000
import QtQuick
import Lumora

ProfilePage {
    id: page
    Timer {
        interval: 900
        running: true
        onTriggered: page.controller.openMenuRow("about")
    }
}
