// size: 1600x1000
// delay: 2000
import QtQuick
import Lumora

MainPage {
    Component.onCompleted: controller.onItemTapped(3)
}
