// size: 1600x1000
// delay: 1500
import QtQuick
import Lumora

SupportPage {
    id: page
    Component.onCompleted: {
        controller.email = "someone@example";
        controller.description = "太短了";
        controller.submitFeedback();
    }
}
