// size: 1600x1000
// delay: 2500
// pref: youth_mode_enabled=bool:true
import Lumora

YouthModeSettingsPage {}
