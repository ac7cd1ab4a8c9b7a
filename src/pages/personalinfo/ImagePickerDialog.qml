import QtQuick
import QtQuick.Dialogs
import Lumora

// Where the operating system has no picture chooser of its own to call, the window shows this
// one when ImagePicker asks and reports the choice back to it.
Item {
    id: root

    FileDialog {
        id: dialog
        title: "选择头像"
        fileMode: FileDialog.OpenFile
        nameFilters: ImagePicker.nameFilters
        onAccepted: ImagePicker.answer(selectedFile)
        onRejected: ImagePicker.cancel()
    }

    Connections {
        target: ImagePicker
        function onDialogRequested() {
            dialog.open();
        }
    }

    Component.onDestruction: ImagePicker.cancel()
}
