// size: 1000x420
// delay: 1500
import QtQuick
import Lumora

// A row of game cards driven from the keyboard: the ring in the accent around the second card,
// none around its neighbours.
Rectangle {
    id: scene
    color: "#0D1421"

    property game first
    property game second
    property game third

    Component.onCompleted: {
        first.name = "跳一跳";
        first.developer = "小游戏工作室";
        first.description = "无需下载，点开就玩";
        first.category = "casual";
        first.rating = 4.5;
        first.size = "在线";
        first.isOnlineGame = true;

        second.name = "星际争霸";
        second.developer = "暴风工作室";
        second.description = "经典的即时战略游戏";
        second.category = "strategy";
        second.rating = 4;
        second.size = "1.5 GB";
        second.isFeatured = true;
        second.downloadUrl = "https://example.com/setup.exe";

        third.name = "方块世界";
        third.developer = "像素工作室";
        third.description = "自由建造的沙盒世界";
        third.category = "casual";
        third.rating = 3.5;
        third.size = "520 MB";
        third.downloadUrl = "https://example.com/cube.exe";

    }

    // Once the scene is in the window, where an item can take the focus.
    Timer {
        interval: 50
        running: true
        onTriggered: {
            KeyboardFocus.active = true;
            secondCard.forceActiveFocus(Qt.TabFocusReason);
        }
    }

    // In the middle, so that the row does not sit in a corner of a larger window.
    Row {
        anchors.centerIn: parent
        spacing: 40
        GameCard {
            width: 200
            height: 300
            game: scene.first
        }
        GameCard {
            id: secondCard
            width: 200
            height: 300
            game: scene.second
        }
        GameCard {
            width: 200
            height: 300
            game: scene.third
        }
    }
}
