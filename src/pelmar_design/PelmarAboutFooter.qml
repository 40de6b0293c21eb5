import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillory

// The maker's "about" block at the end of a page: the app's name and the maker's, the installed
// version and build, a support mail link and the rights line. Its texts follow the theme.
//   appName, companyName   the two names
//   supportEmail           where support mail goes; the link opens the mail program with the subject
//                          appName + " — Support"
//   year                   the year of the rights line (the clock's, when the footer is made)
T.Control {
    id: footer

    property string appName
    property string supportEmail
    property string companyName
    property int year: new Date().getFullYear()

    function emailSupport() {
        if (!Desktop.openAddress(Desktop.mailAddress(supportEmail, appName + " — Support")))
            Notices.show("Could not open email client")
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 20
    rightPadding: 20
    topPadding: 12
    bottomPadding: 20

    Component.onCompleted: installed.load()

    PelmarInstalledVersion {
        id: installed
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.bottomMargin: 8
            spacing: 8

            Item {
                implicitWidth: 28
                implicitHeight: 28
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "apps"
                    size: 24
                    color: Theme.primary
                }
            }
            ColumnLayout {
                spacing: 0
                Label {
                    objectName: "footerAppName"
                    text: footer.appName
                    font.family: Theme.bodyMedium.family
                    font.pixelSize: 13
                    font.bold: true
                    color: Theme.onSurface
                }
                Label {
                    objectName: "footerCompany"
                    text: footer.companyName
                    font.family: Theme.bodyMedium.family
                    font.pixelSize: 11
                    color: Theme.muted
                }
            }
        }

        Label {
            objectName: "footerVersion"
            Layout.bottomMargin: 6
            visible: installed.line !== ""
            text: installed.line
            font.family: Theme.bodyMedium.family
            font.pixelSize: 12
            color: Theme.muted
        }

        PelmarLink {
            objectName: "supportLink"
            text: footer.supportEmail
            icon.name: "email"
            onClicked: footer.emailSupport()
        }

        Label {
            objectName: "rightsLine"
            Layout.topMargin: 4
            Layout.fillWidth: true
            text: "© " + footer.year + " " + footer.companyName + ". All rights reserved."
            font.family: Theme.bodyMedium.family
            font.pixelSize: 11
            color: Theme.muted
            wrapMode: Text.Wrap
        }
    }
}
