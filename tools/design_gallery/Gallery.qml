import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillory

// Every control of the kit, laid out roughly as the home page and a job card use them.
ApplicationWindow {
    width: 900
    height: 860
    visible: true
    title: "Quillory design kit"
    color: Theme.pageBackground
    font: Theme.bodyMedium
    Material.theme: Theme.isDark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.pageBackground
    Material.foreground: Theme.onSurface

    Component.onCompleted: Notices.show("Path copied", 3600000)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Shows nothing unless quillory_gallery --updates drives it.
        UpdateBanner {
            Layout.fillWidth: true
        }

        PelmarGradientHeader {
            Layout.fillWidth: true
            leftPadding: 24
            topPadding: 18
            rightPadding: 14
            bottomPadding: 18

            RowLayout {
                spacing: 12
                MaterialIcon { name: "forum"; size: 30; color: "white" }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Text { text: "Quillory"; color: "white"; font.pixelSize: 22; font.bold: true; font.family: "Roboto" }
                    Text {
                        text: "Download YouTube live-chat replays — no command line needed"
                        color: Qt.rgba(1, 1, 1, 0.82); font.pixelSize: 13; font.family: "Roboto"
                    }
                }
                AppIconButton { icon.name: "star_outline"; tooltip: "Favourite channels"; iconColor: "white" }
                AppIconButton { icon.name: "help_outline"; tooltip: "Help"; iconColor: "white" }
                AppIconButton { icon.name: "settings"; tooltip: "Settings"; iconColor: "white" }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            spacing: 16

            AppCard {
                Layout.fillWidth: true

                ColumnLayout {
                    spacing: 12
                    Text { text: "YouTube link"; font: Theme.titleMedium; color: Theme.onSurface }
                    RowLayout {
                        spacing: 12
                        OutlinedTextField {
                            Layout.fillWidth: true
                            leadingIcon: "link"
                            placeholderText: "https://www.youtube.com/watch?v=…  (a stream or its replay)"
                            trailing: AppIconButton { icon.name: "content_paste"; tooltip: "Paste" }
                        }
                        FilledButton { icon.name: "download"; text: "Download" }
                    }
                    AppDivider { Layout.fillWidth: true }
                    Text { text: "Save as"; font: Theme.labelLarge; color: Theme.muted }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        ChoiceChip { text: "Raw JSON" }
                        ChoiceChip { text: "Readable text"; selected: true }
                        ChoiceChip { text: "CSV (spreadsheet)" }
                        ChoiceChip { text: "Disabled"; enabled: false }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 16
                        CheckOption { text: "Also keep raw JSON"; checked: true }
                        CheckOption { text: "Save video info (.info.json)" }
                    }
                    RowLayout {
                        spacing: 8
                        MaterialIcon { name: "folder"; size: 20; color: Theme.muted }
                        Text { text: "Saving to"; font: Theme.bodyMedium; color: Theme.muted }
                        Text {
                            Layout.fillWidth: true
                            text: "/home/user/Downloads"; font: Theme.bodyMedium; color: Theme.onSurface
                            elide: Text.ElideMiddle
                        }
                        TextButton { text: "Open" }
                        TextButton { text: "Change" }
                    }
                }
            }

            AppCard {
                Layout.fillWidth: true

                ColumnLayout {
                    spacing: 10
                    RowLayout {
                        spacing: 12
                        Spinner { size: 22; strokeWidth: 2.5 }
                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            Text { text: "Live stream title"; font: Theme.titleSmall; color: Theme.onSurface }
                            Text { text: "Downloading chat… 12.3 MiB"; font: Theme.bodySmall; color: Theme.muted }
                        }
                        AppIconButton { icon.name: "stop_circle"; tooltip: "Cancel" }
                    }
                    LinearProgress { Layout.fillWidth: true }
                    StatusBox {
                        Layout.fillWidth: true
                        color: Theme.failure
                        Text {
                            text: "yt-dlp exited with code 1: this video has no live-chat replay."
                            font: Theme.bodySmall; color: Theme.onSurface; wrapMode: Text.Wrap
                        }
                    }
                    StatusBox {
                        Layout.fillWidth: true
                        color: Theme.success
                        Text { text: "Saved 2 files"; font: Theme.bodySmall; color: Theme.onSurface }
                    }
                    RowLayout {
                        spacing: 8
                        MaterialIcon { name: "check_circle"; color: Theme.success }
                        MaterialIcon { name: "error"; color: Theme.failure }
                        MaterialIcon { name: "schedule"; color: Theme.muted }
                        MaterialIcon { name: "description"; size: 16; color: Theme.primary }
                        Text { text: "stream [abc123].chat.txt"; font: Theme.bodySmall; color: Theme.onSurface }
                        Text { text: "(missing)"; font: Theme.labelSmall; color: Theme.muted }
                        AppIconButton { icon.name: "content_copy"; tooltip: "Copy full path"; size: 32 }
                        Item { Layout.fillWidth: true }
                        TextButton { icon.name: "folder_open"; text: "Open folder" }
                        TextButton { icon.name: "clear_all"; text: "Clear finished"; compact: true }
                        FilledButton { text: "Disabled"; enabled: false }
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }
    }

    NoticeArea {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        z: 1
    }
}
