// size: 1920x1080
// delay: 4000
// pref: download_speed_limit=double:2.7
import QtQuick
import Lumora

DownloadSettingsPage {
    id: page
    Component.onCompleted: page.openCleanCacheDialog()
}
