// size: 1600x1000
// delay: 1200
import QtQuick
import Lumora

DownloadManagerPage {
    id: page
    Component.onCompleted: page.controller.selectedTab = 1
}
