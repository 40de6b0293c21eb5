pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillory

// One favourite channel: a header that opens and closes the tile, and under it the channel's latest
// streams. The tile lists them on its first opening and keeps that listing; Refresh and Retry list
// anew. Its listing lives and dies with the tile, so an answer for a removed tile lands nowhere. A watched
// channel's tile says what the watcher's last round found there.
AppCard {
    id: tile

    required property favouriteChannel channel
    property bool expanded: false
    // The tile's listing, kept while the tile lives.
    readonly property StreamListing listing: StreamListing {
        channels: AppScope.channels
    }
    readonly property WatchReport report: WatchReport {
        watcher: AppScope.watcher
        channelId: tile.channel.channelId
    }

    signal removeClicked()
    signal watchToggled(bool watched)
    signal streamPicked(channelStream stream)

    objectName: "channelTile_" + channel.channelId
    padding: 0

    function toggle() {
        expanded = !expanded
        if (expanded && !tile.listing.listed && !tile.listing.loading && tile.listing.error === "")
            load()
    }
    function load() {
        tile.listing.load(channel)
    }

    ColumnLayout {
        spacing: 0

        T.AbstractButton {
            id: header
            objectName: "tileHeader"
            Layout.fillWidth: true
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            leftPadding: 16
            rightPadding: 8
            topPadding: 8
            bottomPadding: 8
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: tile.channel.name
            Accessible.description: tile.expanded ? "Hide streams" : "Show live & recent streams"
            onClicked: tile.toggle()
            Keys.onReturnPressed: tile.toggle()
            Keys.onEnterPressed: tile.toggle()

            // Rounded at the top only while the body is open below it; the focus ring lies inside the card.
            background: Item {
                Item {
                    anchors.fill: parent
                    clip: true
                    StateLayer {
                        width: parent.width
                        height: parent.height + (tile.expanded ? radius : 0)
                        radius: Theme.cardRadius
                        color: Theme.onSurface
                        ringColor: "transparent"
                        hovered: header.hovered
                        focused: header.visualFocus
                        pressed: header.down
                    }
                }
                FocusRing {
                    anchors.margins: 2
                    radius: Math.max(0, Theme.cardRadius - 2)
                    shown: header.visualFocus
                }
            }

            contentItem: RowLayout {
                spacing: 12

                MaterialIcon {
                    name: "subscriptions"
                    color: Theme.primary
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        objectName: "channelName"
                        Layout.fillWidth: true
                        text: tile.channel.name
                        font.family: Theme.bodyLarge.family
                        font.pixelSize: Theme.bodyLarge.pixelSize
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "channelSubtitle"
                        Layout.fillWidth: true
                        text: !tile.channel.watched ? "Live & recent streams"
                              : tile.report.text !== "" ? tile.report.text : "Watched · not checked yet"
                        font: Theme.bodySmall
                        color: tile.channel.watched && tile.report.error !== "" ? Theme.error : Theme.muted
                        elide: Text.ElideRight
                    }
                }
                CheckOption {
                    objectName: "watchOption"
                    text: "Watch"
                    checked: tile.channel.watched
                    onToggled: value => tile.watchToggled(value)
                }
                AppIconButton {
                    objectName: "refreshButton"
                    visible: tile.expanded
                    enabled: !tile.listing.loading
                    icon.name: "refresh"
                    tooltip: "Refresh"
                    onClicked: tile.load()
                }
                AppIconButton {
                    objectName: "removeButton"
                    icon.name: "delete_outline"
                    tooltip: "Remove favourite"
                    onClicked: tile.removeClicked()
                }
                MaterialIcon {
                    objectName: "expandArrow"
                    Layout.rightMargin: 8
                    name: tile.expanded ? "expand_less" : "expand_more"
                    color: Theme.muted
                }
            }
        }

        ColumnLayout {
            objectName: "tileBody"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 14
            visible: tile.expanded
            spacing: 4

            // A full-width row, so that the body keeps the tile's width while it shows only this.
            Item {
                Layout.fillWidth: true
                implicitHeight: spinner.implicitHeight + 8
                visible: tile.listing.loading
                Spinner {
                    id: spinner
                    objectName: "listingSpinner"
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }

            Rectangle {
                objectName: "listingError"
                Layout.fillWidth: true
                visible: !tile.listing.loading && tile.listing.error !== ""
                implicitHeight: errorRow.implicitHeight + 12
                radius: 8
                // A theme without an error container of its own would fill the box with its error
                // colour, too strong for the text and the Retry button on it.
                color: Qt.colorEqual(Theme.errorContainer, Theme.error) ? Theme.withAlpha(Theme.error, 0.12)
                                                                        : Theme.withAlpha(Theme.errorContainer, 0.5)

                RowLayout {
                    id: errorRow
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 4
                    spacing: 10
                    MaterialIcon {
                        name: "error_outline"
                        size: 18
                        color: Theme.error
                    }
                    Label {
                        objectName: "listingErrorText"
                        Layout.fillWidth: true
                        text: tile.listing.error
                        font: Theme.bodySmall
                        color: Theme.onSurface
                        wrapMode: Text.Wrap
                    }
                    TextButton {
                        objectName: "retryButton"
                        text: "Retry"
                        onClicked: tile.load()
                    }
                }
            }

            TextButton {
                objectName: "saveAllButton"
                visible: !tile.listing.loading && tile.listing.error === "" && tile.listing.hasReplays
                text: "Save all replays"
                icon.name: "download"
                onClicked: AppScope.archive.saveAll(tile.channel, tile.listing.streams)
            }

            Label {
                objectName: "noStreams"
                Layout.fillWidth: true
                visible: !tile.listing.loading && tile.listing.error === "" && tile.listing.streams.length === 0
                text: "No streams found for this channel."
                font: Theme.bodySmall
                color: Theme.muted
                wrapMode: Text.Wrap
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: !tile.listing.loading && tile.listing.error === ""
                spacing: 4
                Repeater {
                    model: tile.listing.streams
                    delegate: StreamRow {
                        required property channelStream modelData
                        Layout.fillWidth: true
                        stream: modelData
                        onPickClicked: tile.streamPicked(modelData)
                    }
                }
            }
        }
    }
}
