// size: 1600x1000
// delay: 6000
import QtQuick
import Lumora

// The main frame driven from the keyboard: the focus ring on the "收藏" item beside the selected
// "首页", in the sidebar, or in the bottom bar of the narrow layout (where the sidebar is hidden).
MainPage {
    id: page

    function find(item, name) {
        if (item.objectName === name)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = page.find(item.children[i], name);
            if (found)
                return found;
        }
        return null;
    }

    Timer {
        interval: 50
        running: true
        onTriggered: {
            KeyboardFocus.active = true;
            page.find(page, page.desktop ? "navItem2" : "barItem2").forceActiveFocus(Qt.TabFocusReason);
        }
    }
}
