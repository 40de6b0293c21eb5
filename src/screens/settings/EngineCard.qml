import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillory

// The settings page's engine card: which yt-dlp runs (a status box with its version and Re-check),
// and the user's own copy, chosen with Browse… or cleared back to the built-in one.
AppCard {
    id: card

    required property SettingsService settings
    required property YtDlpLocator locator
    readonly property string customPath: settings.ytDlpPath
    readonly property bool found: engine.resolution.path !== ""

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
        checkYtDlp()
    }

    function clearCustomPath() {
        settings.setYtDlpPath("")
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
            color: card.found ? Theme.success : Theme.failure

            RowLayout {
                spacing: 10

                MaterialIcon {
                    objectName: "engineIcon"
                    name: card.found ? "check_circle" : "error"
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
                        text: "Version " + engine.version
                        font: Theme.bodySmall
                        color: Theme.muted
                        elide: Text.ElideRight
                    }
                }
                TextButton {
                    objectName: "recheckButton"
                    text: "Re-check"
                    onClicked: card.checkYtDlp()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            OutlinedTextField {
                objectName: "customPathField"
                Layout.fillWidth: true
                dense: true
                readOnly: true
                label: "Custom yt-dlp.exe (optional)"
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

        FileDialog {
            id: fileDialog
            objectName: "ytDlpFileDialog"
            title: "Choose yt-dlp.exe"
            fileMode: FileDialog.OpenFile
            // A Linux yt-dlp has no extension to filter by.
            nameFilters: Qt.platform.os === "windows" ? ["Programs (*.exe)"] : []
            currentFolder: card.customPath !== "" ? Desktop.folderUrl(Desktop.folderOf(card.customPath)) : ""
            onAccepted: card.useChosenFile(selectedFile)
        }
    }
}
