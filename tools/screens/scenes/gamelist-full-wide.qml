// size: 1920x1080
// delay: 4500
import QtQuick
import Lumora

// A game list page as the home page's "热门游戏" opens it, with the seeded catalogue.
Item {
    id: scene
    property bool empty: false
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
            const games = [];
            for (let i = 0; !scene.empty && i < Math.min(20, service.gamesModel.count); ++i)
                games.push(service.gamesModel.get(i));
            loader.setSource(Navigation.pageUrl("GameListPage"), {
                title: "最新上架",
                subtitle: "",
                games: games
            });
        }
    }
    Component.onCompleted: VelarinApp.gameService.startLoadGames()
}
