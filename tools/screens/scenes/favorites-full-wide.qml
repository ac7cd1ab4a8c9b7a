// size: 1920x1080
// delay: 4500
// pref: favorites=list:1,13,abc,7,999,19,6,25
import QtQuick
import Lumora

// The favourites section with seeded games stored, plus an id that is no number and one the
// service does not know: both are left out. With `open` set, one of its dialogs or its sort
// sheet is opened once the cards are in.
FavoritesPage {
    id: page
    property string open

    function find(items, name) {
        for (let i = 0; i < items.length; ++i) {
            if (items[i].objectName === name)
                return items[i];
        }
        return null;
    }

    Timer {
        interval: 50
        repeat: true
        running: page.open !== ""
        onTriggered: {
            if (page.controller.count === 0)
                return;
            running = false;
            const popup = page.find(page.data, page.open);
            if (page.open === "removeFavoriteDialog")
                popup.message = "确定要取消收藏 \"" + page.controller.model.get(0).name + "\" 吗？";
            popup.open();
        }
    }
}
