// size: 1920x1080
// delay: 3500
// pref: youth_mode_enabled=bool:true
// pref: parental_password=text:3cd5fdb7ccc94379a60309e458d05a013001f77241e257f2d58265e275019f29
import QtQuick
import Lumora

// "修改密码": the current password is accepted, the new-password dialog is open.
YouthModeSettingsPage {
    id: scene
    Timer {
        running: true
        interval: 300
        onTriggered: scene.controller.answerPasswordDialog("123456")
    }
    Component.onCompleted: scene.controller.changePassword()
}
