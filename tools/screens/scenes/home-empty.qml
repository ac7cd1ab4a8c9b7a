// size: 1600x1000
// delay: 10000
import QtQuick
import Lumora

// The home section with an empty catalogue: it is shown no service at all.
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
    Timer {
        interval: 50
        repeat: true
        running: true
        onTriggered: {
            const home = frame.find(frame, "homePage");
            if (home) {
                home.controller.service = null;
                running = false;
            }
        }
    }
}
