// size: 1600x1000
// delay: 1500
import QtQuick
import Lumora

// The home section while catalogue requests are running: requests are kept in flight one after
// another so that the picture catches the loading view.
MainPage {
    Timer {
        interval: 5
        repeat: true
        running: true
        onTriggered: VelarinApp.gameService.startFilterByCategory("action")
    }
}
