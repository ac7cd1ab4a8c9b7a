import QtQuick
import Lumora

// One symbol of the Material Icons font, by its ligature name ("home") or code point.
Text {
    id: icon
    property string name
    property real size: 24

    text: name
    font.family: AppTheme.iconFontFamily
    font.pixelSize: size
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
    // The text is a ligature name ("arrow_back"), not words: the control the icon sits in says
    // what it does.
    Accessible.ignored: true
}
