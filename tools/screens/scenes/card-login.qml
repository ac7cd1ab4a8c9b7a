// size: 1600x1000
// delay: 5000
import QtQuick

// One of the game card's dialogs over the card states.
Loader {
    source: "card-states.qml"
    onLoaded: timer.start()
    Timer {
        id: timer
        interval: 300
        onTriggered: {
            const card = item.children[0].children[1];
            switch ("login") {
            case "verification":
                card.controller.verificationDialogRequested("根据规定，您需要完成实名认证并确认年满18周岁才能继续。");
                break;
            case "download":
                card.controller.downloadDialogRequested(card.game.name, card.game.size);
                break;
            case "platform":
                card.controller.platformDialogRequested(card.game.name, card.game.supportedPlatforms);
                break;
            case "login":
                card.controller.loginDialogRequested();
                break;
            case "access":
                card.controller.accessLimitDialogRequested("根据规定，您需要完成实名认证并确认年满18周岁才能继续。", true);
                break;
            }
        }
    }
}
