pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// The library of saved chats: every chat, newest first, narrowed to a channel; one search box over all of
// their messages, whose results are grouped by chat; "Add a folder…" for chats saved before.
SimplePage {
    id: root
    objectName: "libraryScreen"
    title: "Library"

    readonly property ChatLibrary library: AppScope.library
    readonly property bool searching: searchField.text.trim() !== ""

    function openMoment(address) {
        if (address === "")
            return
        if (!Desktop.openAddress(address))
            Notices.show("Could not open " + address)
    }

    function openFolder(folder) {
        if (folder !== "")
            Desktop.openFolder(folder)
    }

    Component.onCompleted: {
        library.refresh()
        searchField.forceActiveFocus()
    }

    LibrarySearch {
        id: search
        library: root.library
        query: searchField.text
        results.markColor: Theme.primary
    }

    FolderPicker {
        id: folderPicker
        objectName: "libraryFolderPicker"
        title: "Choose a folder of saved chats"
        folder: AppScope.settings.outputDir
        onPicked: path => root.library.addFolder(path)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 860
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 16
            Layout.topMargin: 20
            spacing: 12

            OutlinedTextField {
                id: searchField
                objectName: "librarySearchField"
                Layout.fillWidth: true
                leadingIcon: "search"
                placeholderText: "Search all saved chats — words, \"a phrase\", author:name, prefix*"
                labelBackground: Theme.pageBackground
                trailing: AppIconButton {
                    objectName: "clearSearchButton"
                    visible: searchField.text !== ""
                    size: 36
                    icon.name: "close"
                    tooltip: "Clear"
                    onClicked: {
                        searchField.clear()
                        searchField.forceActiveFocus()
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Label {
                    objectName: "libraryStatus"
                    Layout.fillWidth: true
                    font: Theme.bodySmall
                    color: Theme.muted
                    elide: Text.ElideRight
                    text: root.library.problem !== "" ? root.library.problem
                        : root.searching ? search.statusText : root.library.chats.totalText
                }
                ComboBox {
                    id: channelFilter
                    objectName: "channelFilter"
                    visible: !root.searching && root.library.chats.channelChoices.length > 1
                    Layout.preferredWidth: 240
                    model: root.library.chats.channelChoices
                    onActivated: index => root.library.chats.channel = index === 0 ? "" : currentText
                }
                OutlinedButton {
                    objectName: "addFolderButton"
                    visible: !root.library.adding
                    enabled: root.library.problem === ""
                    text: "Add a folder…"
                    icon.name: "create_new_folder"
                    onClicked: folderPicker.open()
                }
            }

            RowLayout {
                objectName: "addProgress"
                Layout.fillWidth: true
                visible: root.library.adding
                spacing: 12

                ProgressBar {
                    Layout.fillWidth: true
                    indeterminate: root.library.addTotal === 0
                    from: 0
                    to: Math.max(1, root.library.addTotal)
                    value: root.library.addDone
                }
                Label {
                    font: Theme.bodySmall
                    color: Theme.muted
                    text: root.library.addTotal === 0 ? "Looking for chats…"
                        : "Adding " + root.library.addDone + " of " + root.library.addTotal + "…"
                }
                TextButton {
                    objectName: "cancelAddButton"
                    text: "Cancel"
                    compact: true
                    onClicked: root.library.cancelAdd()
                }
            }
        }

        AppDivider { Layout.fillWidth: true }

        ListView {
            id: chatList
            objectName: "chatList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !root.searching
            clip: true
            model: root.library.chats
            ScrollBar.vertical: ScrollBar {}
            delegate: LibraryChatRow {
                width: ListView.view.width
                onOpenFolder: folder => root.openFolder(folder)
                onRemove: key => root.library.remove(key)
            }
            // Not header and footer items: a bound inline component cannot be created by them in Qt 6.4.
            topMargin: 8
            bottomMargin: 24

            EmptyStateBox {
                objectName: "emptyLibrary"
                visible: chatList.count === 0 && root.library.problem === ""
                anchors.top: parent.top
                anchors.topMargin: 24
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(820, parent.width - 32)
                icon: "library_books"
                title: "No saved chats yet"
                text: "Every chat you download is added here. Use “Add a folder…” for chats you saved before."
            }
        }

        ListView {
            id: resultList
            objectName: "resultList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.searching
            clip: true
            model: search.results
            ScrollBar.vertical: ScrollBar {}
            delegate: LibraryResultRow {
                width: ListView.view.width
                onOpenMoment: address => root.openMoment(address)
                onOpenFolder: folder => root.openFolder(folder)
            }
            topMargin: 8
            bottomMargin: 8
        }

        TextButton {
            objectName: "showMoreButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 12
            visible: root.searching && search.more && !search.loading
            text: "Show more"
            onClicked: search.showMore()
        }
    }
}
