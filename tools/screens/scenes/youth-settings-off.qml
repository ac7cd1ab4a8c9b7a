// size: 1600x1000
// delay: 2500
import Lumora

YouthModeSettingsPage {}
