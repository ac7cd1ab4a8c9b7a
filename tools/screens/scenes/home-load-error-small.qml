// size: 1200x800
// delay: 10000
import QtQuick
import Lumora

// The home section after the catalogue failed to load, with nothing kept: the reason and "重试".
MainPage {
    id: frame
    Timer {
        interval: 100
        repeat: true
        running: true
        onTriggered: {
            const games = VelarinApp.gameService;
            if (games.isLoading || games.gameCount === 0)
                return;
            running = false;
            games.showLoadFailureForTesting("网络连接失败，请检查网络", false);
        }
    }
}
