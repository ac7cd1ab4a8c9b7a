// size: 1920x1080
// delay: 4000
// signin: 13800138000
import QtQuick
import Lumora

InvitationRewardsPage {
    id: page
    Timer {
        interval: 1000
        running: true
        onTriggered: page.controller.createInvitation()
    }
    Timer {
        interval: 3000
        running: true
        onTriggered: page.controller.shareInvitation()
    }
}
