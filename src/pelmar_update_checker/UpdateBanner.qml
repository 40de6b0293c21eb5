import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillory

// The update checker above every page: nothing while the program is up to date, a coloured bar when
// an update is offered, and a dialog that cannot be dismissed when the update is forced.
Item {
    id: root
    objectName: "updateBanner"

    readonly property UpdateService service: UpdateService
    // True while the forced-update dialog is open.
    property bool dialogShown: false

    readonly property bool failed: service.errorText !== ""
    readonly property string message: failed ? service.errorText
                                             : service.waitingForApp ? root.waitingText
                                             : service.askingToWait ? root.questionText
                                             : messageFor(service.status)
    // An installer ends the app, and every download with it.
    readonly property string questionText: "A download is running. Update when it has finished?"
    readonly property string waitingText: "The update starts when the download has finished."
    // What the right of the bar and the dialog's footer offer.
    readonly property bool asking: service.askingToWait && !failed
    readonly property bool running: service.downloading || service.waitingForApp
    readonly property font barFont: Qt.font({ family: Theme.buttonLabel.family, pixelSize: 14, weight: Font.Bold })
    readonly property bool barShown: service.status !== UpdateStatus.UpToDate && !service.forced
                                     && message !== ""

    implicitWidth: bar.implicitWidth
    implicitHeight: barShown ? bar.implicitHeight : 0

    function messageFor(status: int): string {
        switch (status) {
        case UpdateStatus.WebRefresh: return "A new version is available."
        case UpdateStatus.AndroidUpdate: return "A new version is available to install."
        case UpdateStatus.IosUpdate: return "A new version is available on the App Store."
        case UpdateStatus.WindowsUpdate: return "A new version is available to install."
        }
        return ""
    }

    function buttonLabelFor(status: int): string {
        switch (status) {
        case UpdateStatus.WebRefresh: return "Refresh"
        case UpdateStatus.AndroidUpdate: return "Update"
        case UpdateStatus.IosUpdate: return "Open App Store"
        case UpdateStatus.WindowsUpdate: return "Update"
        }
        return ""
    }

    function percent(fraction: real): string {
        return Math.round(fraction * 100) + "%"
    }

    Rectangle {
        id: bar
        objectName: "updateBar"

        visible: root.barShown
        width: root.width
        implicitWidth: row.implicitWidth + 32
        implicitHeight: row.implicitHeight + 20
        color: root.failed ? "#C62828" : "#1565C0"

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 12

            MaterialIcon {
                objectName: "updateIcon"
                name: root.failed ? "error_outline" : "system_update"
                size: 18
                color: "white"
            }
            Text {
                objectName: "updateMessage"
                Layout.fillWidth: true
                text: root.message
                color: "white"
                font.family: Theme.bodyMedium.family
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            TextButton {
                id: barButton
                objectName: "updateButton"
                visible: !root.running && !root.asking
                compact: true
                foreground: "white"
                font: root.barFont
                text: root.failed ? "Retry" : root.buttonLabelFor(root.service.status)
                onClicked: root.service.startUpdate()
            }
            TextButton {
                objectName: "updateNoButton"
                visible: root.asking
                compact: true
                foreground: "white"
                font: root.barFont
                text: "No"
                onClicked: root.service.cancelUpdate()
            }
            TextButton {
                objectName: "updateYesButton"
                visible: root.asking
                compact: true
                foreground: "white"
                font: root.barFont
                text: "Yes"
                onClicked: root.service.startUpdateWhenIdle()
            }
            Row {
                objectName: "updateProgress"
                visible: root.service.downloading
                // As tall as the button it replaces, so that the bar keeps its height.
                Layout.preferredHeight: barButton.implicitHeight
                spacing: 8

                Spinner {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 14
                    strokeWidth: 2
                    color: "white"
                }
                Text {
                    objectName: "updatePercent"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.percent(root.service.progress)
                    color: "white"
                    font.family: Theme.bodyMedium.family
                    font.pixelSize: 13
                }
            }
            // The bar shows only an update that is not forced, which the user may call off.
            TextButton {
                objectName: "updateCancelButton"
                visible: root.running
                compact: true
                foreground: "white"
                font: root.barFont
                text: "Cancel"
                onClicked: root.service.cancelUpdate()
            }
        }
    }

    // The dialog opens on the next turn of the event loop, never while the window is being built;
    // dialogShown keeps it to one however often the status is announced.
    function scheduleForcedDialog() {
        if (service.status !== UpdateStatus.UpToDate && service.forced) {
            forcedDialogTimer.status = service.status
            forcedDialogTimer.restart()
        }
    }

    function maybeShowForcedDialog(status: int) {
        if (dialogShown || !root.visible)
            return
        dialogShown = true
        dialog.status = status
        dialog.open()
    }

    Component.onCompleted: scheduleForcedDialog()

    Connections {
        target: root.service
        function onStatusChanged() { root.scheduleForcedDialog() }
        function onForcedChanged() { root.scheduleForcedDialog() }
    }

    Timer {
        id: forcedDialogTimer
        property int status: UpdateStatus.UpToDate
        interval: 0
        onTriggered: root.maybeShowForcedDialog(status)
    }

    AppDialog {
        id: dialog
        objectName: "forcedUpdateDialog"

        // The status the dialog was opened for; its button keeps that status's label.
        property int status: UpdateStatus.WindowsUpdate

        // Neither a click outside, Escape nor the back key closes it: the update has to happen.
        closePolicy: T.Popup.NoAutoClose
        title: "Update required"
        onClosed: root.dialogShown = false

        contentItem: Text {
            objectName: "forcedUpdateMessage"
            text: root.asking ? root.questionText
                              : root.service.waitingForApp ? root.waitingText
                              : "This version is no longer supported. Please update to continue."
            font: Theme.useMaterial3 ? Theme.bodyMedium : Theme.titleMedium
            color: Theme.muted
            wrapMode: Text.Wrap
        }

        footer: Item {
            implicitWidth: actions.implicitWidth + 48
            implicitHeight: actions.implicitHeight + 24

            Item {
                id: actions
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.top: parent.top
                implicitWidth: root.asking ? answers.implicitWidth
                             : root.service.downloading ? progressText.implicitWidth
                             : root.service.waitingForApp ? 0 : updateButton.implicitWidth
                implicitHeight: updateButton.implicitHeight
                width: implicitWidth
                height: implicitHeight

                FilledButton {
                    id: updateButton
                    objectName: "forcedUpdateButton"
                    anchors.right: parent.right
                    visible: !root.running && !root.asking
                    text: root.buttonLabelFor(dialog.status)
                    onClicked: root.service.startUpdate()
                }
                Row {
                    id: answers
                    anchors.right: parent.right
                    visible: root.asking
                    spacing: 8

                    TextButton {
                        objectName: "forcedUpdateNoButton"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "No"
                        onClicked: root.service.cancelUpdate()
                    }
                    FilledButton {
                        objectName: "forcedUpdateYesButton"
                        text: "Yes"
                        onClicked: root.service.startUpdateWhenIdle()
                    }
                }
                Text {
                    id: progressText
                    objectName: "forcedUpdateProgress"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.service.downloading
                    text: "Downloading… " + root.percent(root.service.progress)
                    font: Theme.bodyMedium
                    color: Theme.onSurface
                }
            }
        }
    }
}
