// size: 1600x1000
// delay: 5000
import QtQuick
import Lumora

// The detail page scrolled past 200 so that its main button shows, for a game in the state
// `want` ("download", "play" or "unsupported"); `dialog` then opens one of the page's
// dialogs or its share sheet.
Item {
    id: scene
    property string want: "download"
    // "", "login", "access", "verify" or "share".
    property string dialog: ""

    function state(game) {
        if (game.isOnlineGame)
            return "play";
        return game.hasPlatformDownloadUrl ? "download" : "unsupported";
    }

    function pick() {
        const model = VelarinApp.gameService.gamesModel;
        for (let i = 0; i < model.count; ++i) {
            const game = model.get(i);
            if (scene.state(game) === scene.want)
                return game;
        }
        return model.count > 0 ? model.get(0) : null;
    }

    Loader {
        id: loader
        anchors.fill: parent
        onLoaded: scroll.start()
    }
    Timer {
        id: scroll
        interval: 800
        onTriggered: {
            const kids = loader.item.children;
            for (let i = 0; i < kids.length; ++i) {
                if (kids[i].objectName === "detailScroller")
                    kids[i].contentY = 420;
            }
            if (scene.dialog.length > 0)
                open.start();
        }
    }
    Timer {
        id: open
        interval: 600
        onTriggered: {
            const controller = loader.item.controller;
            switch (scene.dialog) {
            case "login":
                controller.loginDialogRequested();
                break;
            case "access":
                controller.accessLimitDialogRequested("根据规定，您需要年满18周岁才能继续。", false);
                break;
            case "verify":
                controller.accessLimitDialogRequested("根据规定，您需要完成实名认证并确认年满18周岁才能继续。", true);
                break;
            case "share":
                controller.shareGame();
                break;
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
            loader.setSource(Navigation.pageUrl("GameDetailPage"), {
                game: scene.pick()
            });
        }
    }
    Component.onCompleted: VelarinApp.gameService.startLoadGames()
}
