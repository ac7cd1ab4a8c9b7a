// size: 1600x1000
// delay: 3500
// pref: youth_mode_enabled=bool:true
// pref: parental_password=text:3cd5fdb7ccc94379a60309e458d05a013001f77241e257f2d58265e275019f29
import QtQuick
import Lumora

// The parent typed the right password a moment after the page opened.
YouthModeVerificationPage {
    id: scene
    Timer {
        running: true
        interval: 500
        onTriggered: {
            scene.controller.password = "123456";
            scene.controller.verifyParent();
        }
    }
}
