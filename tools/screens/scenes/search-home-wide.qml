// size: 1920x1080
// delay: 4000
import QtQuick
import Lumora

// The search page as it opens: history, hot categories, hot titles.
SearchPage {
    id: page
    // What the scene does once the catalogue is in: "" (nothing), "list", "grid", "none",
    // "clear" (the dialog that empties the history).
    property string mode: ""
    Timer {
        interval: 50
        repeat: true
        running: true
        onTriggered: {
            if (VelarinApp.gameService.isLoading || VelarinApp.gameService.gameCount === 0)
                return;
            running = false;
            if (page.mode === "list") {
                page.controller.onSearchChanged("传奇");
            } else if (page.mode === "grid") {
                // A hot category: the results with the filter chip.
                page.controller.chooseCategory("casual");
                page.controller.gridMode = true;
            } else if (page.mode === "none") {
                page.controller.onSearchChanged("没有这款游戏zzz");
            } else if (page.mode === "clear") {
                for (let i = 0; i < page.data.length; ++i) {
                    if (page.data[i].objectName === "clearHistoryDialog")
                        page.data[i].open();
                }
            }
        }
    }
    Component.onCompleted: VelarinApp.gameService.startLoadGames()
}
