pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// Favourite channels: add one by link or @handle, open its tile to list its latest streams, and take
// a stream's chat in one tap: queued at once, or handed back to the home page's link box.
SimplePage {
    id: root
    objectName: "favouritesScreen"
    title: "Favourite channels"

    readonly property SettingsService settings: AppScope.settings
    readonly property DownloadService downloads: AppScope.downloads
    // The message under the add box, "" for none; it stays until the next add.
    property string addError: ""
    // Until the page leaves its stack: what is answered later is dropped.
    readonly property bool open: StackView.view === null || StackView.status === StackView.Active
                                 || StackView.status === StackView.Activating

    // A stream's link, handed back to the home page's link box.
    signal picked(string link)

    function addChannel() {
        addError = ""
        // A blank box is answered at once, without yt-dlp.
        lookup.resolve(addCard.text.trim())
    }

    function finishAdd() {
        if (!open)
            return
        addCard.focusField()
        if (!lookup.found) {
            addError = lookup.error
            return
        }
        const channel = lookup.channel
        if (settings.isFavourite(channel.channelId)) {
            addError = channel.name + " is already in your favourites."
            return
        }
        settings.addFavourite(channel)
        addCard.clear()
        Notices.show("Added " + channel.name)
    }

    // The next tile moves up under the pointer, so a second click would remove it too: the notice undoes one.
    function removeChannel(channel) {
        settings.removeFavourite(channel.channelId)
        Notices.offer("Removed " + channel.name, "Undo", settings, "undoRemoveFavourite")
    }

    function setWatched(channel, watched) {
        settings.setWatched(channel.channelId, watched)
        // A newly watched channel is looked at now rather than at the next round.
        if (watched)
            AppScope.watcher.checkNow()
    }
    function pickStream(stream, channel) {
        // A second tap while the page closes must not queue the stream twice.
        if (!open)
            return
        if (settings.pickAction === FavouritePickAction.DownloadNow) {
            downloads.enqueue(stream.url, settings.options, channel.name)
            Notices.show("Downloading chat: " + stream.title)
        } else {
            picked(stream.url)
        }
        if (StackView.view)
            StackView.view.pop()
    }

    // Dies with the page, so a channel resolved after the page closed is neither stored nor announced.
    ChannelLookup {
        id: lookup
        channels: AppScope.channels
        onFinished: root.finishAdd()
    }

    FavouriteChannelModel {
        id: tiles
        channels: root.settings.favourites
    }

    ScrollingColumn {
        anchors.fill: parent
        maxWidth: 760
        spacing: 0

        AddChannelCard {
            id: addCard
            objectName: "addCard"
            Layout.fillWidth: true
            Layout.bottomMargin: 18
            busy: lookup.busy
            error: root.addError
            onSubmitted: root.addChannel()
        }

        EmptyStateBox {
            objectName: "favouritesEmptyState"
            Layout.fillWidth: true
            visible: tiles.count === 0
            radius: 20
            icon: "star_outline"
            title: "No favourite channels yet"
            text: "Add a channel above to see its live and recent streams here, ready to download in one tap."
        }

        // Rows keep their place by channel id, so an open tile stays open while others come and go.
        Repeater {
            model: tiles
            delegate: ChannelTile {
                Layout.fillWidth: true
                Layout.bottomMargin: 14
                onRemoveClicked: root.removeChannel(channel)
                onWatchToggled: watched => root.setWatched(channel, watched)
                onStreamPicked: stream => root.pickStream(stream, channel)
            }
        }
    }

    // The add box is where the page starts, also for the keyboard.
    StackView.onActivated: addCard.focusField()
}
