import QtQuick
import QtQuick.Dialogs
import Quillory

// The folder picker, as every page opens it: it starts in a folder given as a path and answers with
// a path, never with "".
//   title           the dialog's title
//   folder          where it starts; "" leaves that to the picker
//   picked(path)    a folder was chosen
//   open()
FolderDialog {
    id: dialog

    property string folder

    signal picked(string path)

    currentFolder: folder !== "" ? Desktop.folderUrl(folder) : ""
    onAccepted: {
        const path = Desktop.localPath(selectedFolder)
        if (path !== "")
            dialog.picked(path)
    }
}
