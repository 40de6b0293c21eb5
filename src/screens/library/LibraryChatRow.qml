import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// One saved chat in the library's list: its title, channel and date, what it holds, and whether its
// files are gone. A click opens its folder.
ItemDelegate {
    id: row

    required property string chatKey
    required property string title
    required property string channel
    required property string saved
    required property string counts
    required property string folder
    required property bool filesMissing

    signal openFolder(string folder)
    signal remove(string key)

    objectName: "chatRow_" + chatKey
    hoverEnabled: true
    leftPadding: Math.max(16, (width - 860) / 2 + 16)
    rightPadding: leftPadding
    topPadding: 10
    bottomPadding: 10
    onClicked: row.openFolder(row.folder)

    contentItem: RowLayout {
        spacing: 12

        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: "forum"
            size: 22
            color: row.filesMissing ? Theme.muted : Theme.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.title
                font: Theme.titleSmall
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                text: (row.channel !== "" ? row.channel + " · " : "") + "saved " + row.saved + " · " + row.counts
                font: Theme.bodySmall
                color: Theme.muted
                elide: Text.ElideRight
            }
            Label {
                objectName: "filesDeleted"
                visible: row.filesMissing
                text: "Files deleted — the messages stay searchable"
                font: Theme.labelSmall
                color: Theme.muted
            }
        }
        AppIconButton {
            objectName: "removeChatButton"
            icon.name: "delete_outline"
            tooltip: "Remove from the library"
            onClicked: row.remove(row.chatKey)
        }
    }
}
