// size: 1200x900
// delay: 4500
// signin: 13900139000
import QtQuick
import Lumora

MainPage {
    isYouthMode: true
    Component.onCompleted: controller.onItemTapped(3)
}
