pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillory

// The first page: the link box, the save-as options, the folder, and the queue.
Page {
    id: root
    objectName: "homeScreen"

    readonly property SettingsService settings: AppScope.settings
    readonly property DownloadService downloads: AppScope.downloads

    background: Rectangle { color: Theme.pageBackground }

    function startDownload() {
        const url = linkField.text.trim()
        if (url === "") {
            Notices.show("Paste a YouTube link first")
            return
        }
        downloads.enqueue(url, settings.options)
        linkField.clear()
        linkField.forceActiveFocus()
    }

    function pasteUrl() {
        const text = Desktop.clipboardText().trim()
        if (text === "")
            return
        fillLink(text)
    }

    function fillLink(text) {
        linkField.text = text
        linkField.cursorPosition = text.length
        linkField.deselect()
    }

    function openFolder(folder) {
        if (!Desktop.openFolder(folder))
            Notices.show("Could not open " + folder)
    }

    function openFavourites() {
        const page = root.StackView.view.push(favouritesPage)
        page.picked.connect(link => {
            if (link === "")
                return
            root.fillLink(link)
            linkField.forceActiveFocus()
        })
    }

    function retry(job) {
        const url = job.url
        const options = job.options
        downloads.remove(job)
        downloads.enqueue(url, options)
    }

    Component.onCompleted: linkField.forceActiveFocus()

    Component { id: favouritesPage; FavouritesScreen {} }
    Component { id: settingsPage; SettingsScreen {} }
    Component { id: helpPage; HelpScreen {} }

    FolderDialog {
        id: folderDialog
        title: "Choose where to save chat downloads"
        currentFolder: root.settings.outputDir !== "" ? Desktop.folderUrl(root.settings.outputDir) : ""
        onAccepted: {
            const path = Desktop.localPath(selectedFolder)
            if (path !== "")
                root.settings.setOutputDir(path)
        }
    }

    header: PelmarGradientHeader {
        leftPadding: 24
        topPadding: 18
        rightPadding: 14
        bottomPadding: 18

        RowLayout {
            spacing: 12

            MaterialIcon { name: "forum"; size: 30; color: "white" }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: "Quillory"
                    color: "white"
                    font.family: Theme.bodyLarge.family
                    font.pixelSize: 22
                    font.bold: true
                }
                Label {
                    Layout.fillWidth: true
                    text: "Download YouTube live-chat replays — no command line needed"
                    color: Qt.rgba(1, 1, 1, 0.82)
                    font.family: Theme.bodyLarge.family
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
            }

            AppIconButton {
                objectName: "favouritesButton"
                icon.name: "star_outline"
                tooltip: "Favourite channels"
                iconColor: "white"
                onClicked: root.openFavourites()
            }
            AppIconButton {
                objectName: "helpButton"
                icon.name: "help_outline"
                tooltip: "Help"
                iconColor: "white"
                onClicked: root.StackView.view.push(helpPage)
            }
            AppIconButton {
                objectName: "settingsButton"
                icon.name: "settings"
                tooltip: "Settings"
                iconColor: "white"
                onClicked: root.StackView.view.push(settingsPage)
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            width: Math.min(860, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 24
            spacing: 24

            AppCard {
                id: inputCard
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: 12

                    Label {
                        text: "YouTube link"
                        font: Theme.titleMedium
                        color: Theme.onSurface
                    }

                    RowLayout {
                        spacing: 12

                        OutlinedTextField {
                            id: linkField
                            objectName: "linkField"
                            Layout.fillWidth: true
                            leadingIcon: "link"
                            placeholderText: VideoSite.siteOrigin + "/watch?v=…  (a stream or its replay)"
                            EnterKey.type: Qt.EnterKeyDone
                            onAccepted: root.startDownload()
                            trailing: AppIconButton {
                                objectName: "pasteButton"
                                icon.name: "content_paste"
                                tooltip: "Paste"
                                onClicked: root.pasteUrl()
                            }
                        }

                        FilledButton {
                            objectName: "downloadButton"
                            icon.name: "download"
                            text: root.downloads.busy ? "Add to queue" : "Download"
                            onClicked: root.startDownload()
                        }
                    }

                    AppDivider { Layout.fillWidth: true }

                    ColumnLayout {
                        id: optionsRow
                        Layout.fillWidth: true
                        readonly property chatOptions options: root.settings.options
                        spacing: 8

                        Label {
                            text: "Save as"
                            font: Theme.labelLarge
                            color: Theme.muted
                        }

                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            Repeater {
                                model: [
                                    { format: ChatFormat.RawJson, label: "Raw JSON" },
                                    { format: ChatFormat.ReadableText, label: "Readable text" },
                                    { format: ChatFormat.Csv, label: "CSV (spreadsheet)" }
                                ]
                                delegate: ChoiceChip {
                                    required property var modelData
                                    objectName: "formatChip" + modelData.format
                                    text: modelData.label
                                    selected: optionsRow.options.format === modelData.format
                                    onClicked: root.settings.setOptions(optionsRow.options.withFormat(modelData.format))
                                }
                            }
                        }

                        Flow {
                            Layout.fillWidth: true
                            spacing: 16
                            // Absent, not disabled, while the raw file is the result anyway.
                            Repeater {
                                model: root.settings.options.format !== ChatFormat.RawJson ? 1 : 0
                                delegate: CheckOption {
                                    objectName: "keepRawJsonOption"
                                    text: "Also keep raw JSON"
                                    checked: optionsRow.options.keepRawJson
                                    onToggled: value => root.settings.setOptions(optionsRow.options.withKeepRawJson(value))
                                }
                            }
                            CheckOption {
                                objectName: "writeInfoJsonOption"
                                text: "Save video info (.info.json)"
                                checked: optionsRow.options.writeInfoJson
                                onToggled: value => root.settings.setOptions(optionsRow.options.withWriteInfoJson(value))
                            }
                        }
                    }

                    RowLayout {
                        id: outputFolderRow
                        Layout.fillWidth: true
                        readonly property string folder: root.settings.outputDir
                        spacing: 8

                        MaterialIcon { name: "folder_open"; size: 20; color: Theme.muted }
                        Label {
                            text: "Saving to"
                            font: Theme.bodyMedium
                            color: Theme.muted
                        }
                        Label {
                            objectName: "outputFolderLabel"
                            Layout.fillWidth: true
                            text: outputFolderRow.folder !== "" ? outputFolderRow.folder : "No folder chosen"
                            font: Theme.bodyMedium
                            color: Theme.onSurface
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                        }
                        TextButton {
                            objectName: "openFolderButton"
                            visible: outputFolderRow.folder !== ""
                            text: "Open"
                            onClicked: root.openFolder(outputFolderRow.folder)
                        }
                        TextButton {
                            objectName: "changeFolderButton"
                            text: "Change"
                            onClicked: folderDialog.open()
                        }
                    }
                }
            }

            ColumnLayout {
                id: queueSection
                Layout.fillWidth: true
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        text: "Downloads"
                        font: Theme.titleMedium
                        color: Theme.onSurface
                    }
                    Label {
                        objectName: "queueCount"
                        visible: root.downloads.jobs.count > 0
                        text: "(" + root.downloads.jobs.count + ")"
                        font: Theme.bodySmall
                        color: Theme.muted
                    }
                    Item { Layout.fillWidth: true }
                    TextButton {
                        objectName: "clearFinishedButton"
                        visible: root.downloads.hasFinished
                        icon.name: "clear_all"
                        text: "Clear finished"
                        onClicked: root.downloads.clearFinished()
                    }
                }

                EmptyState {
                    Layout.fillWidth: true
                    visible: root.downloads.jobs.count === 0
                }

                // A Repeater over the model keeps each job's card (and its open log) while others come and go.
                Repeater {
                    model: root.downloads.jobs
                    delegate: JobCard {
                        Layout.fillWidth: true
                        onRemove: root.downloads.remove(job)
                        onCancel: root.downloads.cancel(job)
                        onRetry: root.retry(job)
                    }
                }
            }
        }
    }

    component EmptyState: Rectangle {
        objectName: "emptyState"
        implicitHeight: emptyColumn.implicitHeight + 48
        radius: 12
        color: Theme.withAlpha(Theme.primary, 0.04)
        border.color: Theme.outlineVariant
        border.width: 1

        ColumnLayout {
            id: emptyColumn
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 8

            MaterialIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "download_done"
                size: 44
                color: Theme.muted
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "No downloads yet"
                font: Theme.titleSmall
                color: Theme.onSurface
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Paste a YouTube stream link above and press Download. The chat replay will be saved to your chosen folder."
                font: Theme.bodySmall
                color: Theme.muted
            }
        }
    }
}
