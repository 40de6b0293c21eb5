import QtQuick
import QtQuick.Layouts
import Quillory

// The help page: seven short sections on how the app works, a link to the yt-dlp project, and the
// maker's about footer. It reads no service and changes nothing.
SimplePage {
    id: page
    objectName: "helpScreen"
    title: "Help"

    readonly property url ytDlpProjectPage: "https://github.com/yt-dlp/yt-dlp"

    ScrollingColumn {
        objectName: "helpList"
        anchors.fill: parent
        spacing: 24

        HelpSection {
            objectName: "helpSection1"
            Layout.fillWidth: true
            icon: "forum"
            title: "What this does"
            // PowerShell is Windows' own: elsewhere the same job was yt-dlp in a terminal.
            body: Qt.platform.os === "windows"
                  ? "Quillory saves the live-chat replay from a YouTube stream to a file on your PC — the same job you used to do at the PowerShell command line, now with a button. It reads only chat; it never downloads the video itself."
                  : "Quillory saves the live-chat replay from a YouTube stream to a file on your computer — the same job you used to do with yt-dlp in a terminal, now with a button. It reads only chat; it never downloads the video itself."
        }
        HelpSection {
            objectName: "helpSection2"
            Layout.fillWidth: true
            icon: "play_circle_outline"
            title: "How to download a chat"
            steps: [
                "Copy a YouTube stream link (a past live stream that shows a chat replay, or a live one).",
                "Paste it into the box at the top and press Download.",
                "Watch the queue below — each download shows its progress and, when finished, the files it produced.",
                "Use “Open folder” on a finished item to see the saved files."
            ]
        }
        HelpSection {
            objectName: "helpSection3"
            Layout.fillWidth: true
            icon: "save_alt"
            title: "Save-as formats"
            body: "Choose how the chat is saved:\n\n• Readable text — a tidy “[time] Author: message” transcript.\n• CSV — a spreadsheet table (time, timestamp, author, message), good for sorting and counting.\n• Raw JSON — the complete .live_chat.json yt-dlp produces, with nothing dropped, for your own processing.\n\nFor text and CSV you can also tick “Also keep raw JSON” to retain the original alongside the tidy file."
        }
        HelpSection {
            objectName: "helpSection4"
            Layout.fillWidth: true
            icon: "info_outline"
            title: "Video info"
            body: "Tick “Save video info” to also write an .info.json with the title, channel and dates — handy if you archive many chats and want their details recorded."
        }
        HelpSection {
            objectName: "helpSection5"
            Layout.fillWidth: true
            icon: "star_outline"
            title: "Favourite channels"
            body: "Open the star icon (top-right) to save the channels you download from often, so you don’t have to hunt for links.\n\n• Add a channel by pasting its link or @handle (e.g. @NASA).\n• Each saved channel lists its streams: a red “LIVE” badge for one that’s on air now, “Replay” for a finished stream you can grab the chat from, or “Upcoming” for one that hasn’t started yet.\n• Tap a stream to download its chat. In Settings → Favourite channels you choose whether tapping downloads straight away or just fills the link box so you can check the options first.\n• Use “Refresh” to re-check a channel, and the bin icon to remove one.\n\nYou can also save a channel from a finished download: press “★ Save channel” on the completed item."
        }
        HelpSection {
            objectName: "helpSection6"
            Layout.fillWidth: true
            icon: "settings"
            title: "The download engine"
            body: "The app comes with yt-dlp built in, so it works with no setup. If you keep your own up-to-date copy, point the app at it under Settings → Download engine; otherwise leave it on the built-in copy."
        }
        HelpSection {
            objectName: "helpSection7"
            Layout.fillWidth: true
            icon: "help_outline"
            title: "If a download fails"
            body: "A failed item shows the reason and a “Try again” button. Common causes: the video is private or removed, or it simply has no chat replay available. Open “Show log” on the item to see exactly what yt-dlp reported."
        }

        // The answer is not awaited and a failure is not reported: the page stays as it is.
        TextButton {
            objectName: "aboutYtDlpButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            icon.name: "open_in_new"
            text: "About yt-dlp"
            onClicked: Desktop.openAddress(page.ytDlpProjectPage)
        }

        AppDivider {
            Layout.fillWidth: true
            Layout.topMargin: -8
            Layout.bottomMargin: -8
        }

        PelmarAboutFooter {
            objectName: "aboutFooter"
            Layout.fillWidth: true
            appName: "Quillory"
            supportEmail: "support@pelmar.app"
            companyName: "Pelmar App Development"
        }
    }
}
