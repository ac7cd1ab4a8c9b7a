// size: 1600x1000
// delay: 4500
// light: true
// signin: 13800138000
import QtQuick
import Lumora

MainPage {
    Component.onCompleted: controller.onItemTapped(3)
}
