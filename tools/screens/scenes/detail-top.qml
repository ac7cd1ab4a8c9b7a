// size: 1600x1000
// delay: 6000
import QtQuick
import Lumora

// The detail page of a seeded game with screenshots, at the top.
Item {
    id: scene
    // Which game: "shots" for one with screenshots, "plain" for one without.
    property string want: "shots"
    property real scrollTo: 0

    function pick() {
        const model = VelarinApp.gameService.gamesModel;
        for (let i = 0; i < model.count; ++i) {
            const game = model.get(i);
            if ((game.screenshots.length > 0) === (scene.want === "shots"))
                return game;
        }
        return model.count > 0 ? model.get(0) : null;
    }

    Loader {
        id: loader
        anchors.fill: parent
        onLoaded: {
            if (scene.scrollTo > 0)
                scroll.start();
        }
    }
    Timer {
        id: scroll
        interval: 800
        onTriggered: {
            const kids = loader.item.children;
            for (let i = 0; i < kids.length; ++i) {
                if (kids[i].objectName === "detailScroller")
                    kids[i].contentY = scene.scrollTo;
            }
        }
    }
    Timer {
        interval: 50
        repeat: true
        running: true
        onTriggered: {
            if (VelarinApp.gameService.isLoading || VelarinApp.gameService.gameCount === 0)
                return;
            running = false;
            const game = scene.pick();
            loader.setSource(Navigation.pageUrl("GameDetailPage"), {
                game: game
            });
        }
    }
    Component.onCompleted: VelarinApp.gameService.startLoadGames()
}
