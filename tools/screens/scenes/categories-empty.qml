// size: 1600x1000
// delay: 10000
import QtQuick
import Lumora

// The categories section with a selected category whose list is empty.
MainPage {
    id: frame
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
    // Once the window has its final size: the pager jumps by the width it has when it starts.
    Timer {
        interval: 400
        running: true
        onTriggered: frame.controller.onItemTapped(1)
    }
    Timer {
        interval: 100
        repeat: true
        running: true
        onTriggered: {
            const page = frame.find(frame, "categoriesPage");
            if (!page || VelarinApp.gameService.isLoading || VelarinApp.gameService.gameCount === 0)
                return;
            // The seed fills every category, so the last one is selected and the shared list
            // is then replaced by a search that finds nothing, as a search elsewhere would.
            page.controller.toggle("legend");
            VelarinApp.gameService.startSearchGames("没有这样的游戏");
            running = false;
        }
    }
}
