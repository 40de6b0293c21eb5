import QtQuick
import Qt.labs.platform as Platform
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

    function open() {
        systemDialog.currentFolder = picker.folder !== "" ? Desktop.folderUrl(picker.folder) : ""
        if (!FolderBrowser.openSystemDialog(systemDialog))
            ownDialog.openAt(picker.folder)
    }

    function pick(path) {
        if (path !== "")
            picker.picked(path)
    }

    // Only the dialogs show: the picker takes no room in a layout.
    visible: false

    Platform.FolderDialog {
        id: systemDialog
        title: picker.title
        onAccepted: picker.pick(Desktop.localPath(systemDialog.folder))
    }

    AppFolderDialog {
        id: ownDialog
        objectName: "ownFolderDialog"
        title: picker.title
        onChosen: path => picker.pick(path)
    }
}
