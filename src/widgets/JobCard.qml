pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillory

// One job of the queue. It changes nothing itself: its actions go back to the page. Every control
// is reached with Tab, top to bottom, and named for screen readers.
AppCard {
    id: card
    objectName: "jobCard_" + job.id

    required property DownloadJob job
    property bool showLog: false

    signal remove()
    signal cancel()
    signal retry()
    // The user wants a newer yt-dlp, which this failure's error suggests.
    signal updateYtDlp()
    // The page should scroll so that this part of the card, `height` high from the item's top, is in view.
    signal revealRequested(Item item, real height)

    // Opens the video where a bar of the chat's chart starts.
    function openMoment(seconds) {
        const address = job.momentAddress(seconds)
        if (!Desktop.openAddress(address))
            Notices.show("Could not open " + address)
    }

    function toggleLog() {
        showLog = !showLog
        // The box has its text, and so its height, as soon as it is shown; the layout follows later.
        if (showLog)
            revealRequested(logToggle, logToggle.height + logColumn.spacing + logBox.implicitHeight)
    }

    ColumnLayout {
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Item {
                implicitWidth: 24
                implicitHeight: 24
                Layout.alignment: Qt.AlignTop

                Spinner {
                    anchors.centerIn: parent
                    visible: card.job.status === JobStatus.Running
                    running: visible
                    size: 22
                    strokeWidth: 2.5
                    color: Theme.primary
                }
                MaterialIcon {
                    objectName: "statusIcon"
                    anchors.centerIn: parent
                    visible: card.job.status !== JobStatus.Running
                    size: 24
                    name: card.job.status === JobStatus.Done ? "check_circle"
                        : card.job.status === JobStatus.Failed ? "error"
                        : card.job.status === JobStatus.Cancelled ? "cancel"
                        : "schedule"
                    color: card.job.status === JobStatus.Done ? Theme.success
                         : card.job.status === JobStatus.Failed ? Theme.failure
                         : Theme.muted
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Label {
                    objectName: "jobName"
                    Layout.fillWidth: true
                    text: card.job.displayName
                    font.family: Theme.titleSmall.family
                    font.pixelSize: Theme.titleSmall.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                    // Between words; only a word longer than the line, such as a link, is broken.
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "jobStatusText"
                    Layout.fillWidth: true
                    text: card.job.statusText
                    font: Theme.bodySmall
                    color: Theme.muted
                    elide: Text.ElideRight
                }
            }

            // Two places that never move: Cancel gives its place to "Try again", and the bin has the other
            // one to itself, so that a second click on Cancel, or one as the job ends, never removes it.
            Row {
                Layout.alignment: Qt.AlignTop
                spacing: 0

                Item {
                    width: 40
                    height: 40

                    AppIconButton {
                        objectName: "cancelButton"
                        visible: card.job.status === JobStatus.Queued || card.job.status === JobStatus.Running
                        icon.name: card.job.status === JobStatus.Queued ? "close" : "stop_circle"
                        tooltip: card.job.status === JobStatus.Queued ? "Remove from queue" : "Cancel"
                        onClicked: card.cancel()
                    }
                    AppIconButton {
                        objectName: "retryButton"
                        visible: card.job.canRetry
                        icon.name: "refresh"
                        tooltip: "Try again"
                        onClicked: card.retry()
                    }
                }
                Item {
                    width: 40
                    height: 40

                    AppIconButton {
                        objectName: "removeButton"
                        visible: card.job.isFinished
                        icon.name: "delete_outline"
                        tooltip: "Remove"
                        onClicked: card.remove()
                    }
                }
            }
        }

        LinearProgress {
            Layout.fillWidth: true
            visible: card.job.status === JobStatus.Running
            running: visible
        }

        StatusBox {
            objectName: "errorBox"
            Layout.fillWidth: true
            visible: card.job.status === JobStatus.Failed && card.job.hasErrorText
            color: Theme.failure

            TextEdit {
                objectName: "errorText"
                readOnly: true
                selectByMouse: true
                selectByKeyboard: true
                activeFocusOnTab: true
                Accessible.name: text
                wrapMode: TextEdit.Wrap
                text: card.job.errorText
                font: Theme.bodySmall
                color: Theme.onSurface
                selectionColor: Theme.primary
                selectedTextColor: Theme.onPrimary
            }
        }

        // yt-dlp's own error points at an old yt-dlp: say so under the reason, which stays as it is.
        RowLayout {
            objectName: "updateAdvice"
            Layout.fillWidth: true
            visible: card.job.status === JobStatus.Failed && card.job.updateAdvised
            spacing: 8

            MaterialIcon {
                name: "update"
                size: 18
                color: Theme.muted
            }
            Label {
                objectName: "updateAdviceText"
                Layout.fillWidth: true
                text: "Updating yt-dlp usually fixes this."
                font: Theme.bodySmall
                color: Theme.onSurface
                wrapMode: Text.Wrap
            }
            TextButton {
                objectName: "updateYtDlpButton"
                compact: true
                text: "Update yt-dlp"
                onClicked: card.updateYtDlp()
            }
        }

        // A cancelled job lists the chat it kept when yt-dlp had already finished.
        ColumnLayout {
            objectName: "outputFiles"
            Layout.fillWidth: true
            visible: (card.job.status === JobStatus.Done || card.job.status === JobStatus.Cancelled)
                     && card.job.outputFiles.length > 0
            spacing: 2

            Repeater {
                model: parent.visible ? card.job.outputFiles : []
                delegate: FileRow {
                    required property string modelData
                    Layout.fillWidth: true
                    filePath: modelData
                }
            }

            Flow {
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 10

                TextButton {
                    objectName: "openJobFolderButton"
                    icon.name: "folder_open"
                    text: "Open folder"
                    onClicked: Desktop.openFolder(Desktop.folderOf(card.job.outputFiles[0]))
                }
                SaveChannelButton {
                    videoUrl: card.job.url
                }
            }
        }

        ChatSummaryView {
            Layout.fillWidth: true
            Layout.topMargin: 2
            visible: card.job.status === JobStatus.Done && card.job.hasSummary
            summary: card.job.summary
            canOpen: card.job.videoId !== ""
            onMomentChosen: seconds => card.openMoment(seconds)
        }

        ColumnLayout {
            id: logColumn
            Layout.fillWidth: true
            visible: card.job.hasLog
            spacing: 6

            T.AbstractButton {
                id: logToggle
                objectName: "logToggle"
                text: card.showLog ? "Hide log" : "Show log"
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                topPadding: 4
                bottomPadding: 4
                rightPadding: 4
                // The chevron stays in line with the card's text; the highlight reaches past it.
                leftInset: -4
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: card.toggleLog()
                Keys.onReturnPressed: card.toggleLog()
                Keys.onEnterPressed: card.toggleLog()

                HoverHandler { cursorShape: Qt.PointingHandCursor }

                contentItem: Row {
                    spacing: 4
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: card.showLog ? "expand_less" : "expand_more"
                        size: 18
                        color: Theme.muted
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: logToggle.text
                        font: Theme.bodySmall
                        color: Theme.muted
                    }
                }

                background: StateLayer {
                    radius: 4
                    color: Theme.onSurface
                    hovered: logToggle.hovered
                    focused: logToggle.visualFocus
                    pressed: logToggle.down
                }
            }

            LogBox {
                id: logBox
                Layout.fillWidth: true
                visible: card.showLog
                text: card.showLog ? card.job.logText : ""
            }
        }
    }

    // One produced file; "(missing)" follows the disk whenever the queue changes.
    component FileRow: RowLayout {
        id: fileRow
        property string filePath
        // Tested again whenever a job comes or goes or changes its status or files, which the revision
        // stands for, and whenever the window comes to the front or leaves it: the file may have been moved
        // meanwhile in another application.
        readonly property bool missing: AppScope.downloads.jobs.revision >= 0 && fileRow.Window.active !== undefined
                                        && !Desktop.fileExists(filePath)
        spacing: 6

        MaterialIcon { name: "description"; size: 16; color: Theme.primary }
        Label {
            objectName: "fileName"
            Layout.fillWidth: true
            text: Desktop.fileName(fileRow.filePath)
            font: Theme.bodySmall
            color: Theme.onSurface
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        Label {
            objectName: "missingLabel"
            visible: fileRow.missing
            text: "(missing)"
            font: Theme.labelSmall
            color: Theme.muted
        }
        AppIconButton {
            objectName: "copyPathButton"
            icon.name: "content_copy"
            tooltip: "Copy full path"
            Accessible.description: Desktop.fileName(fileRow.filePath)
            size: 32
            iconSize: 16
            onClicked: {
                Desktop.setClipboardText(fileRow.filePath)
                Notices.show("Path copied")
            }
        }
    }
}
