// size: 1600x1000
// delay: 2500
// signin: 13800138000
import QtQuick
import Lumora

PersonalInfoPage {
    id: page
    Timer {
        interval: 1500
        running: true
        onTriggered: page.showEditNickname()
    }
}
