// size: 1600x1000
// delay: 3000
// pref: youth_mode_enabled=bool:true
// pref: daily_time_limit=int:0
// pref: parental_password=text:3cd5fdb7ccc94379a60309e458d05a013001f77241e257f2d58265e275019f29
// pref: parental_password_failures=int:5
// pref: parental_password_lock_seconds=int:60
import QtQuick
import Lumora

// The day's time used up and the password locked after five wrong entries: even the right
// password is refused, with the seconds still to wait.
YouthModeVerificationPage {
    id: scene
    Component.onCompleted: {
        scene.controller.password = "123456";
        scene.controller.verifyParent();
    }
}
