// size: 1600x1000
// delay: 4000
// light: true
import QtQuick
import Lumora

MainPage {
    Component.onCompleted: controller.onItemTapped(3)
}
