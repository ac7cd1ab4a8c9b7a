// size: 1600x1000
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
