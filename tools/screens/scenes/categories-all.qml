// size: 1600x1000
// delay: 2500
import QtQuick
import Lumora

// The categories section with nothing selected.
MainPage {
    id: frame
    Component.onCompleted: frame.controller.onItemTapped(1)
}
