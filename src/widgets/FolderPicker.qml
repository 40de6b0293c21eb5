import QtQuick
import Quillory

// The folder picker, as every page opens it: the desktop's own folder dialog where there is one
// (Windows', GTK's, or KDE Plasma's through the desktop portal), and the app's own elsewhere. It
// starts in a folder given as a path and answers with a path, never with "".
//   title           the dialog's title
//   folder          where it starts; "" leaves that to the dialog (ours opens in the home folder)
//   picked(path)    a folder was chosen
//   open()
Item {
    id: picker

    property string title
    property string folder

    signal picked(string path)

    // Both dialogs are made when first needed: the desktop's brings a module and a library of its own, and
    // ours a page of items that the first page would carry for nothing.
    property QtObject systemDialog: null
    property QtObject ownDialog: null

    function open() {
        if (!picker.systemDialog) {
            picker.systemDialog = Qt.createComponent("SystemFolderDialog.qml")
                .createObject(picker, { title: Qt.binding(() => picker.title) })
        }
        picker.systemDialog.currentFolder = picker.folder !== "" ? Desktop.folderUrl(picker.folder) : ""
        if (FolderBrowser.openSystemDialog(picker.systemDialog))
            return
        if (!picker.ownDialog) {
            picker.ownDialog = Qt.createComponent("AppFolderDialog.qml")
                .createObject(picker, { objectName: "ownFolderDialog", title: Qt.binding(() => picker.title) })
        }
        picker.ownDialog.openAt(picker.folder)
    }

    function pick(path) {
        if (path !== "")
            picker.picked(path)
    }

    Connections {
        target: picker.systemDialog
        function onChosen(path) { picker.pick(path) }
    }
    Connections {
        target: picker.ownDialog
        function onChosen(path) { picker.pick(path) }
    }

    // Only the dialogs show: the picker takes no room in a layout.
    visible: false
}
