// size: 1600x1000
// delay: 3000
import QtQuick
import Lumora

// A success message at the bottom of the window, over the more-settings screen.
MoreSettingsPage {
    Timer {
        running: true
        interval: 300
        onTriggered: MessageQueue.postText("验证码发送成功", "#00D68F", 10000)
    }
}
