import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// The engine card's update: yt-dlp's release for the built-in copy (or the first copy), "yt-dlp -U" on a copy of
// the user's, then how it went in plain words above the details. Shows nothing until the first update starts.
ColumnLayout {
    id: section
    objectName: "engineUpdate"

    required property YtDlpLocator locator
    readonly property bool running: update.running
    readonly property int outcome: update.outcome
    // The last start had no copy to update: it downloads the first one.
    property bool fetching: false

    // The update has ended; its message is in place.
    signal finished()

    function start(resolution) {
        if (!update.running)
            fetching = resolution.path === ""
        update.start(resolution)
    }

    // Another copy is chosen: the last outcome was another copy's.
    function clear() {
        update.clear()
    }

    visible: update.running || update.outcome !== YtDlpUpdate.None
    spacing: 8

    YtDlpUpdate {
        id: update
        locator: section.locator
        onFinished: section.finished()
    }

    RowLayout {
        objectName: "updateRunning"
        Layout.fillWidth: true
        visible: update.running
        spacing: 10

        Spinner {
            size: 16
            strokeWidth: 2
        }
        Label {
            Layout.fillWidth: true
            text: section.fetching ? "Downloading yt-dlp…" : "Updating yt-dlp…"
            font: Theme.bodyMedium
            color: Theme.onSurface
        }
    }

    StatusBox {
        id: resultBox
        objectName: "updateResult"
        Layout.fillWidth: true
        visible: !update.running && update.outcome !== YtDlpUpdate.None
        readonly property bool succeeded: update.outcome === YtDlpUpdate.Updated
                                          || update.outcome === YtDlpUpdate.UpToDate
        readonly property bool refused: update.outcome === YtDlpUpdate.CannotUpdateItself
        color: succeeded ? Theme.success : refused ? Theme.warning : Theme.failure

        RowLayout {
            spacing: 10

            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                name: resultBox.succeeded ? "check_circle" : resultBox.refused ? "info" : "error"
                size: 18
                color: resultBox.color
            }
            Label {
                objectName: "updateMessage"
                Layout.fillWidth: true
                text: update.message
                font: Theme.bodySmall
                color: Theme.onSurface
                wrapMode: Text.Wrap
            }
        }
    }

    LogBox {
        objectName: "updateOutput"
        Layout.fillWidth: true
        visible: update.output !== ""
        maximumHeight: 110
        text: update.output
    }
}
