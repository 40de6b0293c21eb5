pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// How and where chats are saved: the format chips, the two check options and the folder row. Every
// choice goes straight to the settings, and the controls show what the settings then hold.
ColumnLayout {
    id: saveOptions

    required property SettingsService settings
    readonly property chatOptions options: settings.options
    readonly property string folder: settings.outputDir

    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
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
                    selected: saveOptions.options.format === modelData.format
                    onClicked: saveOptions.settings.setOptions(saveOptions.options.withFormat(modelData.format))
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 16
            // Absent, not disabled, while the raw file is the result anyway.
            Repeater {
                model: saveOptions.settings.options.format !== ChatFormat.RawJson ? 1 : 0
                delegate: CheckOption {
                    objectName: "keepRawJsonOption"
                    text: "Also keep raw JSON"
                    checked: saveOptions.options.keepRawJson
                    onToggled: value => saveOptions.settings.setOptions(saveOptions.options.withKeepRawJson(value))
                }
            }
            CheckOption {
                objectName: "writeInfoJsonOption"
                text: "Save video info (.info.json)"
                checked: saveOptions.options.writeInfoJson
                onToggled: value => saveOptions.settings.setOptions(saveOptions.options.withWriteInfoJson(value))
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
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
            text: saveOptions.folder !== "" ? saveOptions.folder : "No folder chosen"
            font: Theme.bodyMedium
            color: Theme.onSurface
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        TextButton {
            objectName: "openFolderButton"
            visible: saveOptions.folder !== ""
            text: "Open"
            onClicked: Desktop.openFolder(saveOptions.folder)
        }
        TextButton {
            objectName: "changeFolderButton"
            text: "Change"
            onClicked: folderDialog.open()
        }
    }

    FolderPicker {
        id: folderDialog
        title: "Choose where to save chat downloads"
        folder: saveOptions.folder
        onPicked: path => saveOptions.settings.setOutputDir(path)
    }
}
