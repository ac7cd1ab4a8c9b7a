// size: 1600x1000
// delay: 10000
import QtQuick
import Lumora

// The categories section after the catalogue failed to load: the reason and "重试" instead of "该分类暂无游戏".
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
            frame.controller.onItemTapped(1);
            games.showLoadFailureForTesting("网络连接失败，请检查网络", false);
        }
    }
}
