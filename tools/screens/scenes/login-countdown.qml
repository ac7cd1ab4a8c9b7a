// size: 1600x1000
// delay: 3500
import QtQuick
import Lumora

// A code was sent a couple of seconds ago: the button counts down and is disabled.
LoginPage {
    id: scene
    Timer {
        running: true
        interval: 300
        onTriggered: {
            scene.controller.phone = "13800138000";
            scene.controller.sendVerificationCode();
        }
    }
}
