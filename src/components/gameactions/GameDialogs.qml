import QtQuick
import QtQuick.Controls
import Lumora

// Opens the dialogs of a game's actions over the window's overlay. They are built only when
// asked for, so the grids' many cards carry none of them; the card and the detail page both
// open theirs through this one helper.
QtObject {
    id: dialogs

    // The item whose window the dialog covers.
    required property Item host

    function open(name, properties) {
        const component = Qt.createComponent(Navigation.pageUrl(name));
        if (component.status !== Component.Ready) {
            console.warn(component.errorString());
            return null;
        }
        const dialog = component.createObject(dialogs.host.Overlay.overlay, properties);
        dialog.open();
        return dialog;
    }
}
