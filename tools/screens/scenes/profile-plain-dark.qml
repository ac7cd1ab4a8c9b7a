// size: 1600x1000
// delay: 4500
// signin: 13700137000
import QtQuick
import Lumora

MainPage {
    Component.onCompleted: controller.onItemTapped(3)
}
