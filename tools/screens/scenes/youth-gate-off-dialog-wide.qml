// size: 1920x1080
// delay: 3500
// pref: youth_mode_enabled=bool:true
// pref: parental_password=text:3cd5fdb7ccc94379a60309e458d05a013001f77241e257f2d58265e275019f29
import QtQuick
import Lumora

// The parent typed the right password and chose "关闭青少年模式" in the options.
YouthModeVerificationPage {
    id: scene
    Timer {
        running: true
        interval: 400
        onTriggered: {
            scene.controller.password = "123456";
            scene.controller.verifyParent();
        }
    }
    Timer {
        running: true
        interval: 900
        onTriggered: {
            scene.optionsSheet.pendingAction = "off";
            scene.optionsSheet.close();
        }
    }
}
