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
        const page = root.StackView.view.push(favouritesPage)
        page.picked.connect(link => {
            if (link === "")
                return
            linkBox.fill(link)
            linkBox.focusField()
        })
    }

    // Settings, with the engine card's "Update yt-dlp" ready to press.
    function openEngineUpdate() {
        const page = root.StackView.view.push(settingsPage)
        page.showEngineUpdate()
    }

    // Scrolls the page as little as needed to show `height` below the top of `item`, or as much of it as
    // fits with its top in view.
    function reveal(item, height) {
        const margin = 16
        const top = item.mapToItem(scroller.contentItem, 0, 0).y - margin
        const bottom = top + height + 2 * margin
        let target = scroller.contentY
        if (bottom > target + scroller.height)
            target = bottom - scroller.height
        if (top < target)
            target = top
        if (target === scroller.contentY)
            return
        revealAnimation.to = Math.max(0, target)
        revealAnimation.restart()
    }

    Component.onCompleted: linkBox.focusField()

    Component { id: favouritesPage; FavouritesScreen {} }
    Component { id: settingsPage; SettingsScreen {} }
    Component { id: helpPage; HelpScreen {} }

    header: HomeHeader {
        onFavouritesClicked: root.openFavourites()
        onHelpClicked: root.StackView.view.push(helpPage)
        onSettingsClicked: root.StackView.view.push(settingsPage)
    }

    Flickable {
        id: scroller
        objectName: "pageScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // The content may still grow to make room for what is revealed: this runs over a few frames.
        NumberAnimation on contentY {
            id: revealAnimation
            running: false
            duration: 200
            easing.type: Easing.OutCubic
        }

        ColumnLayout {
            id: content
            width: Math.min(860, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 24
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

            DownloadQueue {
                Layout.fillWidth: true
                downloads: root.downloads
                onRevealRequested: (item, height) => root.reveal(item, height)
                onUpdateYtDlpRequested: root.openEngineUpdate()
            }
        }
    }
}
