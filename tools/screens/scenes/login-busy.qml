// size: 1200x800
// delay: 1500
// settle: off
import QtQuick
import Lumora

// A sign-in is under way: the login button spins and neither button takes a click.
LoginPage {
    id: scene
    Component.onCompleted: {
        scene.controller.phone = "13800138000";
        scene.controller.code = "123456";
        scene.controller.setBusy(true);
    }
}
