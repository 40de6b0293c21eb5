pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt.labs.folderlistmodel
import Quillory

// The app's own folder dialog, for a desktop that has none: it lists the folders inside one folder
// and chooses that folder, empty or not. "New folder" makes a folder there and goes into it.
//   title          the heading
//   folder         the folder shown, a path
//   openAt(path)   opens in `path`, or the nearest folder above it that exists, or the home folder
//   chosen(path)   "Use this folder" was pressed
// Keys: Up and Down move through the folders, Enter or Right goes into one, Backspace, Left or Alt+Up
// goes up, Ctrl+L edits the path (Enter goes there), Ctrl+Shift+N makes a folder, Escape cancels.
AppDialog {
    id: dialog

    property string folder
    // Why the last step failed; cleared by the next one.
    property string error
    // The row that names a new folder is open.
    property bool naming: false
    readonly property string parentFolder: folder !== "" ? FolderBrowser.parentFolder(folder) : ""

    signal chosen(string path)

    function openAt(path) {
        dialog.naming = false
        dialog.showFolder(FolderBrowser.startFolder(path))
        dialog.open()
    }

    // Goes to a folder (a path, "~" or relative to the one shown); says why not when it cannot.
    function go(path) {
        const target = FolderBrowser.resolveFolder(dialog.folder, path)
        const problem = FolderBrowser.openError(target)
        if (problem !== "") {
            dialog.error = problem
            return
        }
        dialog.naming = false
        dialog.showFolder(target)
        folderList.forceActiveFocus()
    }

    function showFolder(path) {
        dialog.folder = path
        dialog.error = ""
        pathField.text = path
        folderList.currentIndex = -1
    }

    function goUp() {
        if (dialog.parentFolder !== "")
            dialog.go(dialog.parentFolder)
    }

    function startNaming() {
        dialog.error = ""
        nameField.text = ""
        dialog.naming = true
        nameField.forceActiveFocus()
    }

    function stopNaming() {
        dialog.naming = false
        dialog.error = ""
        folderList.forceActiveFocus()
    }

    function makeFolder() {
        const made = FolderBrowser.makeFolder(dialog.folder, nameField.text)
        if (made.error !== "") {
            dialog.error = made.error
            nameField.forceActiveFocus()
            return
        }
        dialog.go(made.path)
    }

    maxWidth: 600
    height: Math.min(620, Math.max(360, (parent ? parent.height : 0) - 48))
    closePolicy: T.Popup.CloseOnEscape
    onOpened: folderList.forceActiveFocus()
    onAccepted: dialog.chosen(dialog.folder)

    Shortcut {
        sequence: "Ctrl+L"
        enabled: dialog.opened
        onActivated: {
            pathField.forceActiveFocus()
            pathField.selectAll()
        }
    }
    Shortcut {
        sequence: "Ctrl+Shift+N"
        enabled: dialog.opened
        onActivated: dialog.startNaming()
    }
    Shortcut {
        sequence: "Alt+Up"
        enabled: dialog.opened
        onActivated: dialog.goUp()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            AppIconButton {
                objectName: "upButton"
                icon.name: "arrow_upward"
                tooltip: "Up one folder"
                enabled: dialog.parentFolder !== ""
                onClicked: dialog.goUp()
            }
            AppIconButton {
                objectName: "homeButton"
                icon.name: "home"
                tooltip: "Home folder"
                onClicked: dialog.go("~")
            }
            OutlinedTextField {
                id: pathField
                objectName: "pathField"
                Layout.fillWidth: true
                Layout.leftMargin: 4
                dense: true
                labelBackground: dialog.surfaceColor
                Accessible.name: "Folder path"
                onAccepted: dialog.go(text)
                // Leaving the field, or Escape, drops what was typed.
                onActiveFocusChanged: if (!activeFocus) text = dialog.folder
                Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
                                                                    && text !== dialog.folder
                Keys.onEscapePressed: folderList.forceActiveFocus()
            }
        }

        RowLayout {
            objectName: "newFolderRow"
            Layout.fillWidth: true
            visible: dialog.naming
            spacing: 4

            // Under the home button, so that the name lines up with the path.
            MaterialIcon {
                Layout.leftMargin: 44
                Layout.preferredWidth: 40
                name: "create_new_folder"
                size: 20
                color: Theme.primary
            }
            OutlinedTextField {
                id: nameField
                objectName: "newFolderName"
                Layout.fillWidth: true
                Layout.leftMargin: 4
                dense: true
                label: "New folder name"
                labelBackground: dialog.surfaceColor
                onAccepted: if (text.trim() !== "") dialog.makeFolder()
                Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
                Keys.onEscapePressed: dialog.stopNaming()
            }
            TextButton {
                objectName: "createFolderButton"
                Layout.leftMargin: 4
                text: "Create"
                enabled: nameField.text.trim() !== ""
                onClicked: dialog.makeFolder()
            }
            AppIconButton {
                objectName: "cancelNamingButton"
                icon.name: "close"
                tooltip: "Cancel the new folder"
                onClicked: dialog.stopNaming()
            }
        }

        StatusBox {
            objectName: "folderError"
            Layout.fillWidth: true
            visible: dialog.error !== ""
            padding: 8

            RowLayout {
                spacing: 8

                MaterialIcon {
                    name: "error"
                    size: 18
                    color: Theme.failure
                }
                Label {
                    objectName: "folderErrorText"
                    Layout.fillWidth: true
                    text: dialog.error
                    font: Theme.bodyMedium
                    color: Theme.onSurface
                    wrapMode: Text.Wrap
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: Theme.outlineVariant

            ListView {
                id: folderList
                objectName: "folderList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                keyNavigationWraps: false
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                ScrollBar.vertical: ScrollBar {}

                model: FolderListModel {
                    id: folders
                    folder: dialog.folder !== "" ? Desktop.folderUrl(dialog.folder) : ""
                    showFiles: false
                    showHidden: false
                    showDotAndDotDot: false
                    sortCaseSensitive: false
                    // No row is marked until the arrow keys move to one: the folder chosen is the one
                    // shown, not a row in it.
                    onStatusChanged: if (status === FolderListModel.Ready) folderList.currentIndex = -1
                }

                delegate: T.ItemDelegate {
                    id: row

                    required property string fileName
                    required property string filePath

                    objectName: "folder_" + fileName
                    width: ListView.view.width
                    implicitHeight: 40
                    leftPadding: 12
                    rightPadding: 8
                    hoverEnabled: true
                    focusPolicy: Qt.NoFocus
                    Accessible.name: fileName
                    onClicked: dialog.go(filePath)

                    contentItem: RowLayout {
                        spacing: 12

                        MaterialIcon {
                            name: "folder"
                            size: 20
                            color: Theme.primary
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.fileName
                            font: Theme.bodyMedium
                            color: Theme.onSurface
                            elide: Text.ElideMiddle
                        }
                        MaterialIcon {
                            name: "chevron_right"
                            size: 20
                            color: Theme.muted
                        }
                    }

                    background: StateLayer {
                        color: Theme.onSurface
                        // The list clips what lies outside its rows.
                        ringOutside: false
                        hovered: row.hovered
                        focused: row.ListView.isCurrentItem && folderList.activeFocus
                        pressed: row.down
                    }
                }

                function openCurrent() {
                    if (currentIndex >= 0 && currentIndex < count)
                        dialog.go(folders.get(currentIndex, "filePath"))
                }

                Keys.onReturnPressed: openCurrent()
                Keys.onEnterPressed: openCurrent()
                Keys.onRightPressed: openCurrent()
                Keys.onLeftPressed: dialog.goUp()
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Backspace) {
                        dialog.goUp()
                        event.accepted = true
                    }
                }
            }

            Label {
                objectName: "noFolders"
                anchors.centerIn: parent
                width: parent.width - 48
                visible: folders.status === FolderListModel.Ready && folderList.count === 0
                text: "No folders inside this folder"
                horizontalAlignment: Text.AlignHCenter
                font: Theme.bodyMedium
                color: Theme.muted
                wrapMode: Text.Wrap
            }
        }
    }

    footer: Item {
        implicitWidth: actions.implicitWidth + 40
        implicitHeight: actions.implicitHeight + 24

        RowLayout {
            id: actions
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 16
            anchors.rightMargin: 24
            spacing: 8

            TextButton {
                objectName: "newFolderButton"
                icon.name: "create_new_folder"
                text: "New folder"
                enabled: !dialog.naming
                onClicked: dialog.startNaming()
            }
            Item {
                Layout.fillWidth: true
            }
            TextButton {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: dialog.reject()
            }
            FilledButton {
                objectName: "useFolderButton"
                text: "Use this folder"
                enabled: dialog.folder !== ""
                onClicked: dialog.accept()
            }
        }
    }
}
