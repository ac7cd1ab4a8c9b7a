// size: 1600x1000
// delay: 4000
// signin: 13800138000
// pref: favorites=list:1,2,3,5,8
import QtQuick
import Lumora

MainPage {
    Component.onCompleted: controller.onItemTapped(3)
}
