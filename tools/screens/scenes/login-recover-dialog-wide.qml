// size: 1920x1080
// delay: 1800
import QtQuick
import Lumora

// The sign-in was refused because the account waits for deletion.
LoginPage {
    id: scene
    Timer {
        running: true
        interval: 300
        onTriggered: {
            scene.controller.phone = "13800138000";
            scene.controller.code = "123456";
            scene.controller.recoveryDialogRequested();
        }
    }
}
