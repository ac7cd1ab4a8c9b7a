// size: 1600x1000
// delay: 1500
import QtQuick
import Lumora

NotificationSettingsPage {}
