import QtQuick
import Quillory

// Saves the channel of a finished job's video as a favourite. While the lookup runs, a small
// spinner stands in its place, so a second press is impossible.
Item {
    id: root
    objectName: "saveChannelButton"

    property string videoUrl
    readonly property bool busy: lookup.busy

    implicitWidth: busy ? spinnerBox.implicitWidth : button.implicitWidth
    implicitHeight: Math.max(spinnerBox.implicitHeight, button.implicitHeight)

    // Dies with the button, so the answer for a card that was removed meanwhile is dropped.
    ChannelLookup {
        id: lookup
        channels: AppScope.channels
        onFinished: root.report()
    }

    function report() {
        const settings = AppScope.settings
        const channel = lookup.channel
        let notice
        if (!lookup.found) {
            notice = lookup.error
        } else if (settings.isFavourite(channel.channelId)) {
            notice = channel.name + " is already a favourite"
        } else {
            settings.addFavourite(channel)
            notice = "Saved " + channel.name + " to favourites"
        }
        Notices.show(notice)
    }

    TextButton {
        id: button
        objectName: "saveChannelTextButton"
        visible: !root.busy
        icon.name: "star_outline"
        text: "Save channel"
        onClicked: lookup.resolveFromVideo(root.videoUrl)
    }

    Item {
        id: spinnerBox
        visible: root.busy
        implicitWidth: 16 + 24
        implicitHeight: 16 + 16
        Spinner {
            anchors.centerIn: parent
            running: root.busy
            size: 16
            strokeWidth: 2
            color: Theme.primary
        }
    }
}
