import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// The home page's header band: the app's name and purpose, and the buttons to the other pages.
PelmarGradientHeader {
    id: header

    signal libraryClicked()
    signal favouritesClicked()
    signal helpClicked()
    signal settingsClicked()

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
            objectName: "libraryButton"
            icon.name: "manage_search"
            tooltip: "Library: search every saved chat"
            iconColor: "white"
            onClicked: header.libraryClicked()
        }
        AppIconButton {
            objectName: "favouritesButton"
            icon.name: "star_outline"
            tooltip: "Favourite channels"
            iconColor: "white"
            ringColor: "white"
            onClicked: header.favouritesClicked()
        }
        AppIconButton {
            objectName: "helpButton"
            icon.name: "help_outline"
            tooltip: "Help"
            iconColor: "white"
            ringColor: "white"
            onClicked: header.helpClicked()
        }
        AppIconButton {
            objectName: "settingsButton"
            icon.name: "settings"
            tooltip: "Settings"
            iconColor: "white"
            ringColor: "white"
            onClicked: header.settingsClicked()
        }
    }
}
