// size: 1200x800
// delay: 3000
import QtQuick
import Lumora

// A message far longer than the window is wide: three lines and an ellipsis, above an open
// dialog's shade.
MoreSettingsPage {
    id: scene
    Timer {
        running: true
        interval: 300
        onTriggered: {
            scene.showDeleteAccountDialog();
            MessageQueue.postText("很长的消息".repeat(400), "#FCAC12", 10000);
        }
    }
}
