import QtQuick
import Qt.labs.platform as Platform
import Quillory

// The desktop's own folder dialog, in a file of its own so that the platform module, and the widgets it
// brings, are loaded only when a folder is first picked.
//   chosen(path)   a folder was accepted
Platform.FolderDialog {
    id: dialog

    signal chosen(string path)

    onAccepted: dialog.chosen(Desktop.localPath(dialog.folder))
}
