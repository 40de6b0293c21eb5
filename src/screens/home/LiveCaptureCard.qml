import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// One live capture: the stream, how many messages so far and for how long, and Stop; once ended, what was
// saved (marked partial when it was stopped) or why nothing was.
AppCard {
    id: card

    required property LiveCaptureJob capture
    required property LiveCapture live

    objectName: "liveCaptureCard"

    ColumnLayout {
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Pill {
                objectName: "liveBadge"
                text: card.capture.state === CaptureState.Live ? "LIVE" : card.capture.partial ? "Partial" : "Live chat"
                dot: card.capture.state === CaptureState.Live
                color: card.capture.state === CaptureState.Live ? Theme.failure : Theme.surfaceContainerHighest
                textColor: card.capture.state === CaptureState.Live ? "white" : Theme.muted
                weight: Font.Bold
            }
            Label {
                objectName: "liveTitle"
                Layout.fillWidth: true
                text: card.capture.title
                font: Theme.bodyLarge
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Label {
                objectName: "liveElapsed"
                text: card.capture.elapsedText
                font: Theme.bodySmall
                color: Theme.muted
            }
            TextButton {
                objectName: "stopLiveButton"
                visible: card.capture.state === CaptureState.Live
                icon.name: "stop"
                text: "Stop"
                onClicked: card.live.stop(card.capture)
            }
            AppIconButton {
                objectName: "dismissLiveButton"
                visible: card.capture.state === CaptureState.Done || card.capture.state === CaptureState.Failed
                icon.name: "close"
                tooltip: "Dismiss"
                onClicked: card.live.dismiss(card.capture)
            }
        }
        Label {
            objectName: "liveStatus"
            Layout.fillWidth: true
            text: card.capture.statusText
            font: Theme.bodyMedium
            color: card.capture.state === CaptureState.Failed ? Theme.error : Theme.onSurface
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "liveError"
            Layout.fillWidth: true
            visible: card.capture.errorText !== ""
            text: card.capture.errorText
            font: Theme.bodySmall
            color: Theme.onSurface
            wrapMode: Text.Wrap
        }
        TextButton {
            objectName: "openLiveFolderButton"
            visible: card.capture.outputFiles.length > 0
            icon.name: "folder_open"
            text: "Open folder"
            onClicked: Desktop.openFolder(Desktop.folderOf(card.capture.outputFiles[0]))
        }
    }
}
