// size: 1600x1000
// delay: 2500
// signin: 13600136200
import QtQuick
import Lumora

// Submitted with a one-character name and a short number: both fields show their message.
RealNameVerificationPage {
    id: scene
    Timer {
        running: true
        interval: 800
        onTriggered: {
            scene.controller.name = "张";
            scene.controller.idNumber = "11010519900307";
            scene.controller.submitVerification();
        }
    }
}
