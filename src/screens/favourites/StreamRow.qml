import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// One stream of a channel tile: its LIVE, Replay or Upcoming pill, its title and the Download button, which
// alone reacts to a tap. A stream that has not started has no chat yet, and so no button.
RowLayout {
    id: row

    required property channelStream stream

    signal pickClicked()

    objectName: "streamRow_" + stream.id
    spacing: 10

    // As wide as the widest pill, so that the titles line up.
    Item {
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: widest.advanceWidth + 16
        implicitHeight: badge.implicitHeight

        TextMetrics {
            id: widest
            text: "Upcoming"
            font.family: Theme.labelSmall.family
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.letterSpacing: 0.3
        }
        Pill {
            id: badge
            objectName: "streamBadge"
            readonly property bool live: row.stream.isLive
            readonly property bool upcoming: row.stream.isUpcoming
            // Themes whose highest surface is the card's colour get an outline instead.
            readonly property bool blendsIn: Qt.colorEqual(Theme.surfaceContainerHighest, Theme.cardColor)
            text: live ? "LIVE" : upcoming ? "Upcoming" : "Replay"
            dot: live
            // Upcoming is an outline only: nothing there yet.
            color: live ? Theme.failure : upcoming ? "transparent" : Theme.surfaceContainerHighest
            borderColor: live ? "transparent"
                       : upcoming ? Theme.muted
                       : blendsIn ? Theme.withAlpha(Theme.muted, 0.5) : "transparent"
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
        visible: !row.stream.isUpcoming
        icon.name: "download"
        text: "Download"
        Accessible.description: row.stream.title
        onClicked: row.pickClicked()
    }
}
