import QtQuick
import Quillory

// Saves the channel of a finished job's video as a favourite. While the lookup runs, a small
// spinner stands in its place, so a second press is impossible.
Item {
    id: root
    objectName: "saveChannelButton"

    property string videoUrl
    property bool busy: false
    // Plain JS state that outlives the item, so a late answer can tell the item is gone.
    readonly property var life: ({ alive: true })

    implicitWidth: busy ? spinnerBox.implicitWidth : button.implicitWidth
    implicitHeight: Math.max(spinnerBox.implicitHeight, button.implicitHeight)

    Component.onDestruction: life.alive = false

    function save() {
        const life = root.life
        const settings = AppScope.settings
        busy = true
        AppScope.channels.resolveChannelFromVideoAsync(videoUrl).then(function(resolution) {
            if (!life.alive)
                return
            root.busy = false
            let notice
            if (!resolution.ok) {
                notice = resolution.error !== "" ? resolution.error : "Could not read channel"
            } else if (settings.isFavourite(resolution.channel.channelId)) {
                notice = resolution.channel.name + " is already a favourite"
            } else {
                settings.addFavourite(resolution.channel)
                notice = "Saved " + resolution.channel.name + " to favourites"
            }
            Notices.show(notice)
        })
    }

    TextButton {
        id: button
        objectName: "saveChannelTextButton"
        visible: !root.busy
        icon.name: "star_outline"
        text: "Save channel"
        onClicked: root.save()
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
