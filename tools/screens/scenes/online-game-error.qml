// size: 1600x1000
// delay: 2000
import QtQuick
import Lumora

// The online game page after a failed hand-over (no browser can be started here).
Item {
    id: scene
    // false: the picture of the confirmation panel, before any hand-over.
    property bool handOver: true
    Loader {
        id: loader
        anchors.fill: parent
    }
    Timer {
        interval: 50
        repeat: true
        running: true
        onTriggered: {
            const service = VelarinApp.gameService;
            if (service.isLoading || service.gameCount === 0)
                return;
            running = false;
            let game = service.gamesModel.get(0);
            for (let i = 0; i < service.gamesModel.count; ++i) {
                if (service.gamesModel.get(i).isOnlineGame) {
                    game = service.gamesModel.get(i);
                    break;
                }
            }
            loader.setSource(Navigation.pageUrl("OnlineGamePage"), {
                game: game,
                handOverOnOpen: scene.handOver
            });
        }
    }
    Component.onCompleted: VelarinApp.gameService.startLoadGames()
}
