// size: 1600x1000
// delay: 1500
import QtQuick
import QtQuick.Controls
import Lumora

// Game cards in their states, and cards whose data is hostile: empty texts, very long texts,
// emoji and right-to-left text, ratings outside 0..5.
Rectangle {
    id: scene
    color: "#0D1421"

    property game online
    property game featured
    property game unsupported
    property game empty
    property game longText
    property game mixed

    Component.onCompleted: {
        online.name = "跳一跳";
        online.developer = "小游戏工作室";
        online.description = "无需下载，点开就玩";
        online.category = "casual";
        online.rating = 4.5;
        online.size = "在线";
        online.isOnlineGame = true;

        featured.name = "星际争霸";
        featured.developer = "暴风工作室";
        featured.description = "经典的即时战略游戏";
        featured.category = "strategy";
        featured.rating = 4;
        featured.size = "1.5 GB";
        featured.isFeatured = true;
        featured.downloadUrl = "https://example.com/setup.exe";

        unsupported.name = "只有安卓版";
        unsupported.developer = "移动工作室";
        unsupported.description = "暂时只有手机版本";
        unsupported.category = "RPG";
        unsupported.rating = 9;
        unsupported.size = "800 MB";

        empty.rating = -3;

        let text = "";
        for (let i = 0; i < 1000; ++i)
            text += "很长的名字abcdefghij";
        longText.name = text;
        longText.developer = text;
        longText.description = text;
        longText.category = text;
        longText.size = text;
        longText.rating = 2.25;
        longText.downloadUrl = "https://example.com/a.apk";

        mixed.name = "🎮🔥 لعبة رائعة 🚀✨";
        mixed.developer = "שלום עולם 👾";
        mixed.description = "😀😃😄😁😆😅😂🤣 مرحبا بالعالم";
        mixed.category = "🕹️";
        mixed.size = "١٢ GB";
        mixed.rating = 3.3;
        mixed.isOnlineGame = true;
    }

    Grid {
        anchors.centerIn: parent
        columns: 3
        spacing: 24
        GameCard {
            width: 220
            height: 314
            game: scene.online
        }
        GameCard {
            width: 220
            height: 314
            game: scene.featured
        }
        GameCard {
            width: 220
            height: 314
            game: scene.unsupported
        }
        GameCard {
            width: 220
            height: 314
            game: scene.empty
        }
        GameCard {
            width: 220
            height: 314
            game: scene.longText
        }
        GameCard {
            width: 220
            height: 314
            game: scene.mixed
        }
    }
}
