pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// The settings page: which yt-dlp runs, the download folder, what a tap on a favourite's stream does,
// and the colour theme. Every choice is stored at once; the cards show what the settings then hold.
SimplePage {
    id: page
    objectName: "settingsScreen"
    title: "Settings"

    readonly property SettingsService settings: AppScope.settings
    // The locator that the engine card asks; the tests hand in one with a built-in copy.
    property YtDlpLocator locator: AppScope.locator

    // Opened from a download that a newer yt-dlp would likely fix: the engine card, first on the page, offers
    // its update.
    function showEngineUpdate() {
        engineCard.focusUpdate()
    }

    ScrollingColumn {
        objectName: "settingsList"
        anchors.fill: parent

        EngineCard {
            id: engineCard
            Layout.fillWidth: true
            settings: page.settings
            locator: page.locator
        }

        AppCard {
            objectName: "folderCard"
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 16

                SectionTitle {
                    Layout.fillWidth: true
                    title: "Download folder"
                    description: "Where chat files are saved. Each download is named after the video."
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    Label {
                        objectName: "folderLabel"
                        Layout.fillWidth: true
                        text: page.settings.outputDir !== "" ? page.settings.outputDir : "No folder chosen"
                        font: Theme.bodyMedium
                        color: page.settings.outputDir !== "" ? Theme.onSurface : Theme.muted
                        elide: Text.ElideMiddle
                    }
                    OutlinedButton {
                        objectName: "changeFolderButton"
                        text: "Change…"
                        onClicked: folderPicker.open()
                    }
                }
                FolderPicker {
                    id: folderPicker
                    objectName: "folderPicker"
                    title: "Choose the download folder"
                    folder: page.settings.outputDir
                    onPicked: path => page.settings.setOutputDir(path)
                }
            }
        }

        AppCard {
            objectName: "favouritesCard"
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 8

                SectionTitle {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                    title: "Favourite channels"
                    description: "What happens when you tap a stream on the Favourites screen."
                }
                Repeater {
                    model: [
                        { action: FavouritePickAction.DownloadNow, title: "Download immediately",
                          description: "Tapping a stream queues its chat download right away." },
                        { action: FavouritePickAction.FillUrlBox, title: "Fill the link box",
                          description: "Tapping a stream puts its link in the box so you can check options first." }
                    ]
                    delegate: RadioOption {
                        required property var modelData
                        objectName: "pickAction" + modelData.action
                        Layout.fillWidth: true
                        title: modelData.title
                        description: modelData.description
                        selected: page.settings.pickAction === modelData.action
                        onChosen: page.settings.setPickAction(modelData.action)
                    }
                }
            }
        }

        AppCard {
            objectName: "watchingCard"
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 8

                SectionTitle {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                    title: "Watched channels"
                    description: "While Quillory runs, it looks at the channels you watch and saves the chats of their new streams."
                }
                RowLayout {
                    spacing: 12
                    Label {
                        text: "Check every"
                        font: Theme.bodyMedium
                        color: Theme.onSurface
                    }
                    SpinBox {
                        id: watchMinutes
                        objectName: "watchMinutes"
                        from: page.settings.minWatchMinutes
                        to: page.settings.maxWatchMinutes
                        editable: true
                        value: page.settings.watchMinutes
                        Accessible.name: "Minutes between checks"
                        onValueModified: page.settings.setWatchMinutes(value)
                    }
                    Label {
                        text: "minutes"
                        font: Theme.bodyMedium
                        color: Theme.onSurface
                    }
                }
                CheckOption {
                    objectName: "startAtLoginOption"
                    text: "Start Quillory when I log in"
                    checked: page.settings.startAtLogin
                    onToggled: value => page.settings.setStartAtLogin(value)
                }
            }
        }

        AppCard {
            objectName: "appearanceCard"
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 8

                SectionTitle {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                    title: "Appearance"
                    description: "Choose a theme. High Contrast maximises legibility."
                }
                Repeater {
                    model: [
                        { mode: PelmarThemeMode.Light, title: "Light", description: "Clean white background" },
                        { mode: PelmarThemeMode.Dark, title: "Dark", description: "Dark background, easy on the eyes" },
                        { mode: PelmarThemeMode.Classic, title: "Classic", description: "Traditional blue Material style" },
                        { mode: PelmarThemeMode.HighContrast, title: "High Contrast",
                          description: "Maximum contrast for accessibility" }
                    ]
                    delegate: RadioOption {
                        required property var modelData
                        objectName: "themeMode" + modelData.mode
                        Layout.fillWidth: true
                        title: modelData.title
                        description: modelData.description
                        selected: PelmarThemeService.mode === modelData.mode
                        onChosen: PelmarThemeService.setMode(modelData.mode)
                    }
                }
            }
        }
    }
}
