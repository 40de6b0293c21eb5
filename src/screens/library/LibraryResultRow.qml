import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// A row of the library's search results: a chat's header, which opens its folder, or one of its
// messages, which opens the video at that moment.
ItemDelegate {
    id: row

    required property bool isChat
    required property string title
    required property string channel
    required property string saved
    required property string folder
    required property bool filesMissing
    required property string time
    required property string author
    required property string markedText
    required property string moment

    signal openMoment(string address)
    signal openFolder(string folder)

    objectName: isChat ? "resultChat" : "resultHit"
    hoverEnabled: true
    leftPadding: Math.max(16, (width - 860) / 2 + 16)
    rightPadding: leftPadding
    topPadding: isChat ? 14 : 4
    bottomPadding: isChat ? 6 : 4
    // As tall as the text, not a menu row's 48: a chat's results read as one block.
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.name: isChat ? title : time + " " + author
    onClicked: isChat ? row.openFolder(row.folder) : row.openMoment(row.moment)

    AppToolTip {
        visible: row.hovered && (row.isChat ? row.folder !== "" : row.moment !== "")
        text: row.isChat ? "Open its folder" : "Watch from " + row.time
    }

    // A layout leaves out what it does not show: the header or the message.
    contentItem: ColumnLayout {
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            visible: row.isChat
            spacing: 1
            Label {
                Layout.fillWidth: true
                text: row.title
                font: Theme.titleSmall
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Label {
                objectName: "resultChatDetails"
                Layout.fillWidth: true
                text: (row.channel !== "" ? row.channel + " · " : "") + "saved " + row.saved
                      + (row.filesMissing ? " · files deleted" : "")
                font: Theme.bodySmall
                color: Theme.muted
                elide: Text.ElideRight
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: !row.isChat
            spacing: 12
            Label {
                Layout.alignment: Qt.AlignBaseline
                Layout.preferredWidth: 56
                horizontalAlignment: Text.AlignRight
                text: row.time
                font: Theme.bodySmall
                color: Theme.primary
            }
            Label {
                Layout.alignment: Qt.AlignBaseline
                Layout.preferredWidth: 150
                text: row.author
                font: Theme.bodySmall
                color: Theme.muted
                elide: Text.ElideRight
            }
            Label {
                objectName: "hitText"
                Layout.alignment: Qt.AlignBaseline
                Layout.fillWidth: true
                text: row.markedText
                textFormat: Text.StyledText
                font: Theme.bodyMedium
                color: Theme.onSurface
                wrapMode: Text.Wrap
            }
        }
    }
}
