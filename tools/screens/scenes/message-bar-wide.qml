// size: 1920x1080
// delay: 3000
import QtQuick
import Lumora

// A message with a right-to-left name and an emoji, on the widest window.
MoreSettingsPage {
    Timer {
        running: true
        interval: 300
        onTriggered: MessageQueue.postText("欢迎 \u2067مرحبا بالعالم\u2069 🎮 加入", "#FF6B6B", 10000)
    }
}
