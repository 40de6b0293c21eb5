import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// One stream of a channel tile: its LIVE or Replay pill, its title and the Download button, which
// alone reacts to a tap.
RowLayout {
    id: row

    required property channelStream stream

    signal pickClicked()

    objectName: "streamRow_" + stream.id
    spacing: 10

    // As wide as the wider pill, so that the titles line up.
    Item {
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: 52
        implicitHeight: badge.implicitHeight

        Pill {
            id: badge
            objectName: "streamBadge"
            readonly property bool live: row.stream.isLive
            // Themes whose highest surface is the card's colour get an outline instead.
            readonly property bool blendsIn: Qt.colorEqual(Theme.surfaceContainerHighest, Theme.cardColor)
            text: live ? "LIVE" : "Replay"
            dot: live
            color: live ? Theme.failure : Theme.surfaceContainerHighest
            borderColor: live || !blendsIn ? "transparent" : Theme.withAlpha(Theme.muted, 0.5)
            textColor: live ? "white" : Theme.muted
            weight: live ? Font.Bold : Font.DemiBold
            letterSpacing: live ? 0.5 : 0.3
        }
    }
    Label {
        objectName: "streamTitle"
        Layout.fillWidth: true
        text: row.stream.title
        font: Theme.bodyMedium
        color: Theme.onSurface
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    TextButton {
        objectName: "downloadStreamButton"
        icon.name: "download"
        text: "Download"
        Accessible.description: row.stream.title
        onClicked: row.pickClicked()
    }
}
