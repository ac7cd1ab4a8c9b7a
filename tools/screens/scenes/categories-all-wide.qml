// size: 1920x1080
// delay: 10000
import QtQuick
import Lumora

// The categories section with nothing selected.
MainPage {
    id: frame
    // Once the window has its final size: the pager jumps by the width it has when it starts.
    Timer {
        interval: 400
        running: true
        onTriggered: frame.controller.onItemTapped(1)
    }
}
