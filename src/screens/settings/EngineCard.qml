import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillory

// The settings page's engine card: which yt-dlp runs (a status box with its version and age, Update, or
// Download when there is none, and Re-check), a hint when that copy is old, how a package manager's copy is
// updated, the update's outcome, whether the built-in copy keeps itself current, and the user's own copy,
// chosen with Browse… or cleared back to the built-in one.
AppCard {
    id: card
    objectName: "engineCard"

    required property SettingsService settings
    required property YtDlpLocator locator
    readonly property string customPath: settings.ytDlpPath
    readonly property bool found: engine.resolution.path !== ""
    // Red when nothing runs, and when the user's own copy cannot: another copy may run meanwhile.
    readonly property bool healthy: found && !engine.resolution.customPathFailed
    // Give "Update yt-dlp" the keyboard focus as soon as the check shows it.
    property bool focusUpdatePending: false

    // For a failed download whose error suggests a newer yt-dlp.
    function focusUpdate() {
        focusUpdatePending = true
        takeUpdateFocus()
    }

    function takeUpdateFocus() {
        if (!focusUpdatePending || !updateButton.visible)
            return
        focusUpdatePending = false
        updateButton.forceActiveFocus(Qt.TabFocusReason)
    }

    function updateYtDlp() {
        engineUpdate.start(engine.resolution)
    }

    // Asks the locator again with the stored path; the last answer stays until the new one comes.
    function checkYtDlp() {
        engine.check(settings.ytDlpPath)
    }

    // The open-file dialog's answer.
    function useChosenFile(url) {
        const path = Desktop.localPath(url)
        if (path === "")
            return
        settings.setYtDlpPath(path)
        engineUpdate.clear()
        checkYtDlp()
    }

    function clearCustomPath() {
        settings.setYtDlpPath("")
        engineUpdate.clear()
        checkYtDlp()
    }

    function sourceLabel(source) {
        switch (source) {
        case YtDlpSource.Bundled: return "Using the built-in copy"
        case YtDlpSource.UserConfigured: return "Using your chosen copy"
        case YtDlpSource.SystemPath: return "Using yt-dlp found on your PATH"
        }
        return "yt-dlp not found"
    }

    // The check runs in the background, so the page shows "Checking yt-dlp…" from its first frame.
    Component.onCompleted: checkYtDlp()

    ColumnLayout {
        spacing: 16

        YtDlpCheck {
            id: engine
            locator: card.locator
            onFinished: card.takeUpdateFocus()
        }

        // The built-in copy was replaced in the background: show the new one.
        Connections {
            target: card.locator
            function onBuiltInReplaced() { card.checkYtDlp() }
        }

        SectionTitle {
            Layout.fillWidth: true
            title: "Download engine (yt-dlp)"
            description: "The app ships with yt-dlp built in, so it works out of the box. Point it at your own copy only if you prefer."
        }

        RowLayout {
            objectName: "engineChecking"
            Layout.fillWidth: true
            // As tall as the status box was, so that the card keeps its height during a check.
            Layout.preferredHeight: Math.max(statusBox.height, statusBox.implicitHeight)
            visible: engine.checking
            spacing: 10

            Spinner {
                size: 16
                strokeWidth: 2
            }
            Label {
                Layout.fillWidth: true
                text: "Checking yt-dlp…"
                font: Theme.bodyMedium
                color: Theme.onSurface
            }
        }

        StatusBox {
            id: statusBox
            objectName: "engineStatus"
            Layout.fillWidth: true
            visible: !engine.checking
            color: card.healthy ? Theme.success : Theme.failure

            RowLayout {
                spacing: 10

                MaterialIcon {
                    objectName: "engineIcon"
                    name: card.healthy ? "check_circle" : "error"
                    size: 18
                    color: statusBox.color
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "engineLabel"
                        Layout.fillWidth: true
                        text: card.sourceLabel(engine.resolution.source)
                        font.family: Theme.bodyMedium.family
                        font.pixelSize: Theme.bodyMedium.pixelSize
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "engineVersion"
                        Layout.fillWidth: true
                        visible: engine.version !== ""
                        text: "Version " + engine.version + (engine.age !== "" ? " · " + engine.age : "")
                        font: Theme.bodySmall
                        color: Theme.muted
                        elide: Text.ElideRight
                    }
                }
                TextButton {
                    id: updateButton
                    objectName: "updateButton"
                    visible: card.found && engine.canUpdate
                    enabled: !engineUpdate.running
                    text: "Update yt-dlp"
                    onClicked: card.updateYtDlp()
                }
                TextButton {
                    objectName: "downloadYtDlpButton"
                    visible: !card.found
                    enabled: !engineUpdate.running
                    text: "Download yt-dlp"
                    onClicked: card.updateYtDlp()
                }
                TextButton {
                    objectName: "recheckButton"
                    enabled: !engineUpdate.running
                    text: "Re-check"
                    onClicked: card.checkYtDlp()
                }
            }
        }

        Label {
            objectName: "engineUpdateNote"
            Layout.fillWidth: true
            Layout.topMargin: -8
            visible: !engine.checking && engine.updateNote !== ""
            text: engine.updateNote
            font: Theme.bodySmall
            color: Theme.muted
            wrapMode: Text.Wrap
        }

        StatusBox {
            objectName: "engineAgeHint"
            Layout.fillWidth: true
            // Once this copy has said that it is up to date (yt-dlp may not have released for a while), or that
            // it cannot update itself, which says what to do instead, the hint has nothing to add.
            visible: !engine.checking && engine.isOld && engineUpdate.outcome !== YtDlpUpdate.UpToDate
                     && engineUpdate.outcome !== YtDlpUpdate.CannotUpdateItself
            color: Theme.warning

            RowLayout {
                spacing: 10

                MaterialIcon {
                    Layout.alignment: Qt.AlignTop
                    name: "warning"
                    size: 18
                    color: Theme.warning
                }
                Label {
                    objectName: "engineAgeHintText"
                    Layout.fillWidth: true
                    text: "This copy of yt-dlp is " + engine.age + ". YouTube changes often, and an old "
                          + "yt-dlp is the usual reason why downloads fail. Update it to get the latest fixes."
                    font: Theme.bodySmall
                    color: Theme.onSurface
                    wrapMode: Text.Wrap
                }
            }
        }

        EngineUpdate {
            id: engineUpdate
            Layout.fillWidth: true
            locator: card.locator
            // The copy may have a new version now, or be another file.
            onFinished: card.checkYtDlp()
        }

        CheckOption {
            objectName: "autoUpdateOption"
            text: "Keep the built-in yt-dlp up to date"
            checked: card.settings.ytDlpAutoUpdate
            onToggled: value => card.settings.setYtDlpAutoUpdate(value)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            OutlinedTextField {
                objectName: "customPathField"
                Layout.fillWidth: true
                dense: true
                readOnly: true
                label: Qt.platform.os === "windows" ? "Custom yt-dlp.exe (optional)" : "Custom yt-dlp (optional)"
                placeholderText: "Using the built-in copy"
                text: card.customPath
                onTextChanged: cursorPosition = length
                trailing: AppIconButton {
                    objectName: "clearPathButton"
                    visible: card.customPath !== ""
                    size: 36
                    icon.name: "clear"
                    tooltip: "Clear (use built-in)"
                    onClicked: card.clearCustomPath()
                }
            }
            OutlinedButton {
                objectName: "browseButton"
                text: "Browse…"
                onClicked: fileDialog.open()
            }
        }

        RowLayout {
            objectName: "customPathNote"
            Layout.fillWidth: true
            Layout.topMargin: -8
            visible: engine.resolution.customPathNote !== ""
            spacing: 8

            MaterialIcon {
                objectName: "customPathNoteIcon"
                Layout.alignment: Qt.AlignTop
                name: engine.resolution.customPathFailed ? "error" : "info"
                size: 16
                color: engine.resolution.customPathFailed ? Theme.failure : Theme.muted
            }
            Label {
                objectName: "customPathNoteText"
                Layout.fillWidth: true
                text: engine.resolution.customPathNote
                font: Theme.bodySmall
                color: Theme.onSurface
                wrapMode: Text.Wrap
            }
        }

        FileDialog {
            id: fileDialog
            objectName: "ytDlpFileDialog"
            title: Qt.platform.os === "windows" ? "Choose yt-dlp.exe" : "Choose yt-dlp"
            fileMode: FileDialog.OpenFile
            // A Linux yt-dlp has no extension to filter by.
            nameFilters: Qt.platform.os === "windows" ? ["Programs (*.exe)"] : []
            currentFolder: card.customPath !== "" ? Desktop.folderUrl(Desktop.folderOf(card.customPath)) : ""
            onAccepted: card.useChosenFile(selectedFile)
        }
    }
}
