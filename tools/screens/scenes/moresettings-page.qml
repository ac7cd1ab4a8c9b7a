// size: 1600x1000
// delay: 1500
// signin: 13800138000
import QtQuick
import Lumora

MoreSettingsPage {}
