import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumora

// The splash screen's busy ring. A file of its own, loaded by URL when it appears: the ring's
// Material drawing is a plugin of its own, which the splash's first frame does not load.
BusyIndicator {
    running: true
    Material.accent: AppPalette.withAlpha(AppPalette.primary, 0.8)
}
