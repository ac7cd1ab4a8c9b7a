import QtQuick
import QtQuick.Controls
import Lumora

// The frame of the dialogs that a game's card or detail page opens before a download or a play:
// the program's dialog, always dark like the screens that open it. It destroys itself once
// closed (it is created on demand).
AppDialog {
    id: dialog

    property string heading

    title: heading
    width: Math.min(420, parent ? parent.width - 48 : 420)
    dark: true

    onClosed: destroy()
}
