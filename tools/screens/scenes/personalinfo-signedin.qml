// size: 1600x1000
// delay: 2500
// signin: 13800138000
import QtQuick
import Lumora

PersonalInfoPage {}
