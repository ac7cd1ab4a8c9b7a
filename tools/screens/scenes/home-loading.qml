// size: 1600x1000
// delay: 1500
// settle: off
import QtQuick
import Lumora

// The home section while catalogue requests are running: requests are kept in flight one after
// another so that the picture catches the loading view.
MainPage {
    Timer {
        interval: 1
        repeat: true
        running: true
        onTriggered: {
            for (let i = 0; i < 4; ++i)
                VelarinApp.gameService.startFilterByCategory("action");
        }
    }
}
