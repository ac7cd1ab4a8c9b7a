// size: 1200x800
// delay: 1200
// pref: max_concurrent_downloads=int:7
// pref: wifi_only_download=bool:true
// pref: auto_install_after_download=bool:false
// pref: download_speed_limit=double:2.7
import Lumora

DownloadSettingsPage {}
