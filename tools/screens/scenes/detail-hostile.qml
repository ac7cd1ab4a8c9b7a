// size: 1600x1000
// delay: 6000
import QtQuick
import Lumora

// The detail page of a game whose data the service would never hand out: by default
// 10,000-character texts everywhere (tags too) and a release date that cannot be read; with
// `want` "mixed", emoji and right-to-left text with a rating of 9; with "empty", empty texts
// and a rating of -3. With `scrollTo` set, the page is scrolled there.
Item {
    id: scene
    property string want: "longText"
    property real scrollTo: 0

    Loader {
        id: cards
        visible: false
        source: "card-states.qml"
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
            if (!cards.item)
                return;
            running = false;
            let game = cards.item[scene.want];
            game.id = 990;
            if (scene.want === "longText") {
                game.tags = [game.name, "🎮🔥", "", "لعبة"];
                game.version = game.name;
                game.downloads = 9000000000000000000;
            } else if (scene.want === "mixed") {
                game.tags = ["🕹️", "שלום", "مرحبا بالعالم"];
                game.rating = 9;
                game.version = "١.٢";
                game.downloads = 123456789;
            } else {
                game.downloads = -5;
            }
            loader.setSource(Navigation.pageUrl("GameDetailPage"), {
                game: game
            });
        }
    }
}
