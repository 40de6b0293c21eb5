import QtQuick
import QtQuick.Controls
import QtTest
import Quillory
import QuilloryTest

// The help page: its texts exactly as written, how they wrap, the yt-dlp link and the about footer.
TestCase {
    id: testCase
    name: "HelpScreen"
    when: windowShown
    visible: true
    width: 800
    height: 900

    Component {
        id: helpComponent
        HelpScreen {
            width: testCase.width
            height: testCase.height
        }
    }

    function init() {
        failOnWarning(/.?/)
        Notices.dismiss()
        OpenedAddresses.reset()
    }

    function cleanup() {
        OpenedAddresses.reset()
        Notices.dismiss()
    }

    function makePage() {
        const page = createTemporaryObject(helpComponent, testCase)
        verify(page)
        waitForRendering(page)
        return page
    }

    function child(parent, name) {
        const found = findChild(parent, name)
        verify(found, "no " + name)
        return found
    }

    // Scrolls the page's list until the item is in view, then clicks it.
    function clickInList(page, item) {
        const list = child(page, "helpList")
        list.contentY = Math.max(0, Math.min(list.contentHeight - list.height,
                                             item.mapToItem(list.contentItem, 0, 0).y - 40))
        waitForRendering(page)
        mouseClick(item)
    }

    function test_sections_data() {
        return [
            { tag: "1", title: "What this does", icon: "forum",
              body: Qt.platform.os === "windows"
                    ? "Quillory saves the live-chat replay from a YouTube stream to a file on your PC — the same job you used to do at the PowerShell command line, now with a button. It reads only chat; it never downloads the video itself."
                    : "Quillory saves the live-chat replay from a YouTube stream to a file on your computer — the same job you used to do with yt-dlp in a terminal, now with a button. It reads only chat; it never downloads the video itself." },
            { tag: "3", title: "Save-as formats", icon: "save_alt",
              body: "Choose how the chat is saved:\n\n• Readable text — a tidy “[time] Author: message” transcript.\n• CSV — a spreadsheet table (time, timestamp, author, message), good for sorting and counting.\n• Raw JSON — the complete .live_chat.json yt-dlp produces, with nothing dropped, for your own processing.\n\nFor text and CSV you can also tick “Also keep raw JSON” to retain the original alongside the tidy file." },
            { tag: "4", title: "Video info", icon: "info_outline",
              body: "Tick “Save video info” to also write an .info.json with the title, channel and dates — handy if you archive many chats and want their details recorded." },
            { tag: "5", title: "Favourite channels", icon: "star_outline",
              body: "Open the star icon (top-right) to save the channels you download from often, so you don’t have to hunt for links.\n\n• Add a channel by pasting its link or @handle (e.g. @NASA).\n• Each saved channel lists its streams: a red “LIVE” badge for one that’s on air now, “Replay” for a finished stream you can grab the chat from, or “Upcoming” for one that hasn’t started yet.\n• Tap a stream to download its chat. In Settings → Favourite channels you choose whether tapping downloads straight away or just fills the link box so you can check the options first.\n• Use “Refresh” to re-check a channel, and the bin icon to remove one.\n\nYou can also save a channel from a finished download: press “★ Save channel” on the completed item." },
            { tag: "6", title: "The download engine", icon: "settings",
              body: "The app comes with yt-dlp built in, so it works with no setup. If you keep your own up-to-date copy, point the app at it under Settings → Download engine; otherwise leave it on the built-in copy." },
            { tag: "7", title: "If a download fails", icon: "help_outline",
              body: "A failed item shows the reason and a “Try again” button. Common causes: the video is private or removed, or it simply has no chat replay available. Open “Show log” on the item to see exactly what yt-dlp reported." },
        ]
    }
    function test_sections(data) {
        const page = makePage()
        const section = child(page, "helpSection" + data.tag)
        compare(child(section, "sectionTitle").text, data.title)
        compare(section.icon, data.icon)
        const body = child(section, "sectionBody")
        compare(body.text, data.body)
        verify(body.visible)
        // Wrapped to the page, every paragraph and bullet on a line of its own.
        verify(body.contentWidth <= body.width, body.contentWidth + " > " + body.width)
        verify(body.lineCount >= data.body.split("\n").length)
        compare(findChild(section, "step1"), null)
    }

    // The seven sections stand in their order, top to bottom, before the link to yt-dlp.
    function test_sectionsInOrder() {
        const page = makePage()
        const titles = ["What this does", "How to download a chat", "Save-as formats", "Video info",
                        "Favourite channels", "The download engine", "If a download fails"]
        const list = child(page, "helpList")
        let above = -1
        for (let i = 0; i < titles.length; ++i) {
            const section = child(page, "helpSection" + (i + 1))
            waitForItemPolished(section.parent)
            compare(child(section, "sectionTitle").text, titles[i])
            const y = section.mapToItem(list.contentItem, 0, 0).y
            verify(y > above, titles[i] + " is not below the section before it")
            above = y
        }
        verify(child(page, "aboutYtDlpButton").mapToItem(list.contentItem, 0, 0).y > above)
    }

    function test_stepsAreNumbered() {
        const page = makePage()
        const section = child(page, "helpSection2")
        compare(child(section, "sectionTitle").text, "How to download a chat")
        compare(section.icon, "play_circle_outline")
        verify(!child(section, "sectionBody").visible)
        const steps = [
            "Copy a YouTube stream link (a past live stream that shows a chat replay, or a live one).",
            "Paste it into the box at the top and press Download.",
            "Watch the queue below — each download shows its progress and, when finished, the files it produced.",
            "Use “Open folder” on a finished item to see the saved files.",
        ]
        for (let i = 0; i < steps.length; ++i) {
            const step = child(section, "step" + (i + 1))
            compare(child(step, "stepNumber").text, (i + 1) + ".  ")
            compare(child(step, "stepText").text, steps[i])
        }
        compare(findChild(section, "step5"), null)
    }

    // A step that wraps keeps its number alone in the left column.
    function test_aWrappedStepStaysClearOfItsNumber() {
        testCase.width = 360
        const page = makePage()
        const step = child(child(page, "helpSection2"), "step3")
        waitForItemPolished(step)
        const number = child(step, "stepNumber")
        const text = child(step, "stepText")
        verify(text.lineCount > 1, "the step does not wrap at this width")
        compare(number.lineCount, 1)
        verify(text.x >= number.x + number.width, "the text starts under its number")
        testCase.width = 800
    }

    function test_aboutYtDlpOpensTheProjectPage() {
        OpenedAddresses.catchScheme("https")
        const page = makePage()
        const button = child(page, "aboutYtDlpButton")
        compare(button.text, "About yt-dlp")
        compare(button.icon.name, "open_in_new")
        clickInList(page, button)
        compare(OpenedAddresses.addresses, ["https://github.com/yt-dlp/yt-dlp"])
        compare(Notices.shown, false)
    }

    // With no browser the page stays as it was: no notice, nothing else.
    function test_aboutYtDlpWithoutABrowser() {
        const page = makePage()
        ignoreWarning(/does not support QPlatformServices::openUrl/)
        clickInList(page, child(page, "aboutYtDlpButton"))
        compare(Notices.shown, false)
    }

    function test_footerNamesAndVersion() {
        const page = makePage()
        const footer = child(page, "aboutFooter")
        compare(child(footer, "footerAppName").text, "Quillory")
        compare(child(footer, "footerCompany").text, "Pelmar App Development")
        const stamp = FakeYtDlp.productVersion.split("+")
        tryCompare(child(footer, "footerVersion"), "text", "Version " + stamp[0] + "  •  Build " + stamp[1], 5000)
        verify(child(footer, "footerVersion").visible)
        compare(child(footer, "supportLink").Accessible.name, "support@pelmar.app")
    }

    // The rights line takes the year from the clock.
    function test_rightsLineFollowsTheClock() {
        const page = makePage()
        const footer = child(page, "aboutFooter")
        const rights = child(footer, "rightsLine")
        compare(rights.text, "© " + new Date().getFullYear() + " Pelmar App Development. All rights reserved.")
        footer.year = 2031
        compare(rights.text, "© 2031 Pelmar App Development. All rights reserved.")
    }

    function test_supportLinkWritesMailWithTheSubject() {
        OpenedAddresses.catchScheme("mailto")
        const page = makePage()
        clickInList(page, child(page, "supportLink"))
        compare(OpenedAddresses.addresses, ["mailto:support@pelmar.app?subject=Quillory%20%E2%80%94%20Support"])
        compare(Notices.shown, false)
    }

    function test_supportLinkWithoutAMailProgram() {
        const page = makePage()
        ignoreWarning(/does not support QPlatformServices::openUrl/)
        clickInList(page, child(page, "supportLink"))
        compare(Notices.shown, true)
        compare(Notices.text, "Could not open email client")
        compare(Notices.durationMs, 4000)
    }

    // Reached from the keyboard, the link at the page's end scrolls into view and shows its focus.
    function test_supportLinkShowsTheKeyboardFocus() {
        const page = makePage()
        const list = child(page, "helpList")
        const link = child(page, "supportLink")
        // The version line comes later and moves the link down.
        tryVerify(() => child(page, "footerVersion").visible, 5000)
        waitForRendering(page)
        const inView = () => {
            const top = link.mapToItem(list, 0, 0).y
            return top >= 0 && top + link.height <= list.height
        }
        verify(!inView(), "the footer starts below the fold")
        verify(!link.background.visible)
        link.forceActiveFocus(Qt.TabFocusReason)
        verify(link.background.visible, "the focused link is highlighted")
        tryVerify(inView, 2000, "the focused link is scrolled into view")
    }
}
