// size: 1600x1000
// delay: 10000
import QtQuick
import Lumora

// The categories section with one category selected (the one with the most games).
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
            const counts = page.controller.counts;
            let best = 0;
            for (let i = 1; i < counts.length; ++i) {
                if (counts[i] > counts[best])
                    best = i;
            }
            page.controller.toggle(GameCategories.at(best).code);
            running = false;
        }
    }
}
