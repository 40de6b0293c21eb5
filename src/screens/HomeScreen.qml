import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// The first page: the link box and how to save, above the queue of downloads.
Page {
    id: root
    objectName: "homeScreen"

    readonly property SettingsService settings: AppScope.settings
    readonly property DownloadService downloads: AppScope.downloads

    background: Rectangle { color: Theme.pageBackground }

    function startDownload() {
        const url = linkBox.text.trim()
        if (url === "") {
            Notices.show("Paste a YouTube link first")
            return
        }
        downloads.enqueue(url, settings.options)
        linkBox.clear()
        linkBox.focusField()
    }

    function openFavourites() {
        const page = root.StackView.view.push(root.favouritesPage)
        page.picked.connect(link => {
            if (link === "")
                return
            linkBox.fill(link)
            linkBox.focusField()
        })
    }

    // Settings, with the engine card's "Update yt-dlp" ready to press.
    function openEngineUpdate() {
        const page = root.StackView.view.push(root.settingsPage)
        page.showEngineUpdate()
    }

    Component.onCompleted: linkBox.focusField()

    // By address, not by type: each page, with all it imports, is read only when it is first opened.
    readonly property url favouritesPage: Qt.resolvedUrl("FavouritesScreen.qml")
    readonly property url settingsPage: Qt.resolvedUrl("SettingsScreen.qml")
    readonly property url helpPage: Qt.resolvedUrl("HelpScreen.qml")
    readonly property url libraryPage: Qt.resolvedUrl("LibraryScreen.qml")

    header: HomeHeader {
        onLibraryClicked: root.StackView.view.push(root.libraryPage)
        onFavouritesClicked: root.openFavourites()
        onHelpClicked: root.StackView.view.push(root.helpPage)
        onSettingsClicked: root.StackView.view.push(root.settingsPage)
    }

    ScrollingColumn {
        id: scroller
        objectName: "pageScroller"
        anchors.fill: parent
        maxWidth: 860
        spacing: 24

        AppCard {
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 12

                LinkBox {
                    id: linkBox
                    Layout.fillWidth: true
                    busy: root.downloads.busy
                    onSubmitted: root.startDownload()
                }
                AppDivider { Layout.fillWidth: true }
                SaveOptions {
                    Layout.fillWidth: true
                    settings: root.settings
                }
            }
        }

        // Live captures run beside the queue, so they have a section of their own above it. A positioner
        // rather than a layout: with a layout, Qt 6.4 crashed as the stack was destroyed after a card had come
        // while the page lay under another one.
        Column {
            id: liveCaptures
            objectName: "liveCaptures"
            Layout.fillWidth: true
            visible: AppScope.live.captures.length > 0
            spacing: 12

            Label {
                text: "Live chats"
                font: Theme.titleMedium
                color: Theme.onSurface
            }
            Repeater {
                model: AppScope.live.captures
                delegate: LiveCaptureCard {
                    required property LiveCaptureJob modelData
                    width: parent ? parent.width : 0
                    capture: modelData
                    live: AppScope.live
                }
            }
        }

        DownloadQueue {
            Layout.fillWidth: true
            downloads: root.downloads
            onRevealRequested: (item, height) => scroller.reveal(item, height)
            onUpdateYtDlpRequested: root.openEngineUpdate()
        }
    }
}
