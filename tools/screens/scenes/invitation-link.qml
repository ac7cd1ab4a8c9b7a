// size: 1600x1000
// delay: 3500
// signin: 13800138000
import QtQuick
import Lumora

InvitationRewardsPage {
    id: page
    Timer {
        interval: 1200
        running: true
        onTriggered: page.controller.createInvitation()
    }
}
