// size: 1600x1000
// delay: 10000
import QtQuick
import Lumora

// The home section showing games whose data the service would never hand out: empty texts,
// 10,000-character texts, emoji and right-to-left text, ratings of 9 and -3, huge counts. The
// games are those of the card states picture. With `scrollTo` set, the page is scrolled there.
MainPage {
    id: frame
    property real scrollTo: 0

    function find(item, name) {
        if (!item)
            return null;
        if (item.objectName === name)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name);
            if (found)
                return found;
        }
        return null;
    }

    Loader {
        id: cards
        visible: false
        source: "card-states.qml"
    }

    Timer {
        id: fill
        interval: 50
        repeat: true
        running: true
        onTriggered: {
            const home = frame.find(frame, "homePage");
            if (!home || !cards.item)
                return;
            running = false;
            const names = ["longText", "mixed", "empty", "unsupported", "online", "featured"];
            const counts = [9000000000000000000, 123456789, 50000001, 60000000, 0, 99999999];
            const games = [];
            for (let i = 0; i < names.length; ++i) {
                let game = cards.item[names[i]];
                game.id = 900 + i;
                game.downloads = counts[i];
                game.isFeatured = i < 3;
                game.isOnlineGame = i !== 3 && i !== 5;
                games.push(game);
            }
            home.controller.showGamesForTesting(games);
            if (frame.scrollTo > 0)
                scroll.start();
        }
    }
    Timer {
        id: scroll
        interval: 600
        // A list's content starts at its origin (above 0 by the header's height), and a position
        // past its end shows nothing but the overshoot.
        onTriggered: {
            const list = frame.find(frame, "homeList");
            list.contentY = Math.min(list.originY + frame.scrollTo, list.originY + list.contentHeight - list.height);
        }
    }
}
