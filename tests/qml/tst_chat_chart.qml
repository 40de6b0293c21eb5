import QtQuick
import QtQuick.Controls
import QtTest
import Quillory
import QuilloryTest

// A finished card's summary and chart over the real services: the fake yt-dlp makes up a chat of the
// given minutes ("spread"), and the addresses the chart opens are caught instead of reaching a browser.
TestCase {
    id: testCase
    name: "ChatChart"
    when: windowShown
    visible: true
    width: 900
    height: 1400

    readonly property DownloadService downloads: AppScope.downloads

    Component {
        id: homeComponent
        HomeScreen {
            width: testCase.width
            height: testCase.height
        }
    }

    function init() {
        tryVerify(() => !downloads.busy, 20000, "the queue never went idle")
        downloads.clearFinished()
        AppScope.settings.setOptions(AppScope.settings.options.withFormat(ChatFormat.Csv).withKeepRawJson(false)
                                     .withWriteInfoJson(false))
        AppScope.settings.setOutputDir(FakeYtDlp.downloadDir)
        OpenedAddresses.reset()
        Notices.dismiss()
    }

    function cleanup() {
        OpenedAddresses.reset()
        Notices.dismiss()
    }

    function child(parent, name) {
        const found = findChild(parent, name)
        verify(found, "no " + name)
        return found
    }

    // The summary of a finished job whose chat spans the given minutes, on its card on a home page.
    function finishedChat(minutes, format) {
        const home = createTemporaryObject(homeComponent, testCase)
        const options = AppScope.settings.options.withFormat(format === undefined ? ChatFormat.Csv : format)
        const job = downloads.enqueue("https://www.youtube.com/watch?v=ok&spread=" + minutes, options)
        tryCompare(job, "status", JobStatus.Done, 20000)
        let card = null
        tryVerify(() => (card = findChild(home, "jobCard_" + job.id)) !== null)
        const view = child(card, "chatSummary")
        tryVerify(() => view.visible, 5000, "the finished card shows its chat's summary")
        for (let up = view; up; up = up.parent)
            waitForItemPolished(up)
        waitForRendering(view)
        return { home: home, job: job, card: card, view: view, chart: child(view, "messagesChart") }
    }

    function barCenter(chart, bar) {
        return (bar + 0.5) * chart.width / chart.parent.barCount
    }

    // A short chat has a bar a minute; a ten-hour one keeps 200 bars of three minutes.
    function test_barsAndTheMomentsTheyOpen_data() {
        return [
            { tag: "45 minutes", minutes: 45, bars: 45, barSeconds: 60, bar: 12,
              text: count => "Minute 12: " + count + (count === 1 ? " message" : " messages") },
            { tag: "ten hours", minutes: 600, bars: 200, barSeconds: 180, bar: 100,
              text: count => "5:00:00–5:03:00: " + count + (count === 1 ? " message" : " messages") },
        ]
    }

    function test_barsAndTheMomentsTheyOpen(data) {
        const shown = finishedChat(data.minutes)
        const summary = shown.job.summary
        compare(shown.view.barCount, data.bars)
        compare(summary.bars.length, data.bars)
        compare(summary.barsStartText, "0:00")
        compare(child(shown.view, "summaryLine").text, summary.line)
        verify(/^\d{1,3}(,\d{3})* messages · \d{1,3}(,\d{3})* people · \d+:\d\d(:\d\d)?( · |$)/.test(summary.line),
               summary.line)

        const pointer = child(shown.chart, "chartPointer")
        const x = barCenter(shown.chart, data.bar)
        // The pointer enters the chart, then comes to rest on the bar.
        mouseMove(pointer, 1, pointer.height - 4)
        mouseMove(pointer, x, pointer.height - 4)
        tryCompare(shown.view, "hoveredBar", data.bar)
        const tip = child(shown.chart, "barToolTip")
        tryVerify(() => tip.visible)
        compare(tip.text, data.text(summary.bars[data.bar]))
        verify(clearOfTheCaption(shown.view, tip), "the tooltip covers the chart's caption")

        OpenedAddresses.catchScheme("https")
        mouseClick(pointer, x, pointer.height - 4)
        compare(OpenedAddresses.addresses,
                ["https://www.youtube.com/watch?v=ok&t=" + data.bar * data.barSeconds])
        compare(Notices.shown, false)
    }

    // Whether the popup lies wholly above or below the caption under the chart.
    function clearOfTheCaption(view, popup) {
        const caption = child(view, "barsCaption")
        const top = popup.contentItem.mapToItem(caption, 0, 0).y - popup.topPadding
        return top + popup.height <= 0 || top >= caption.height
    }

    // The five busiest bars carry marks: Tab walks them in the order of time, each named for screen readers,
    // and Enter or Space opens the moment. The mark's tooltip leaves the caption in view.
    function test_keyboardReachesTheBusiestMoments() {
        const shown = finishedChat(90)
        const summary = shown.job.summary
        compare(summary.busiestBars.length, 5)
        for (let i = 1; i < 5; ++i)
            verify(summary.bars[summary.busiestBars[i - 1]] >= summary.bars[summary.busiestBars[i]])
        const inTime = summary.busiestBars.slice().sort((a, b) => a - b)
        verify(JSON.stringify(inTime) !== JSON.stringify(summary.busiestBars), "the busiest come in time order")

        OpenedAddresses.catchScheme("https")
        child(shown.card, "saveChannelTextButton").forceActiveFocus(Qt.TabFocusReason)
        const expected = []
        for (let i = 0; i < 5; ++i) {
            keyClick(Qt.Key_Tab)
            const mark = shown.home.Window.activeFocusItem
            compare(mark.objectName, "busiestMark" + i)
            compare(mark.Accessible.role, Accessible.Button)
            compare(mark.Accessible.name, summary.barText(inTime[i]))
            verify(mark.Accessible.name.startsWith("Minute "), mark.Accessible.name)
            const tip = child(mark, "markToolTip")
            tryVerify(() => tip.visible)
            verify(clearOfTheCaption(shown.view, tip), "the tooltip covers the chart's caption")
            keyClick(i % 2 === 0 ? Qt.Key_Return : Qt.Key_Space)
            expected.push("https://www.youtube.com/watch?v=ok&t=" + inTime[i] * 60)
        }
        compare(OpenedAddresses.addresses, expected)
        keyClick(Qt.Key_Tab)
        compare(shown.home.Window.activeFocusItem.objectName, "logToggle")
    }

    // A chat kept as raw JSON is summarised too.
    function test_rawJsonShowsItsSummary() {
        const shown = finishedChat(30, ChatFormat.RawJson)
        compare(shown.view.barCount, 30)
        verify(shown.job.outputFiles[0].endsWith(".live_chat.json"))
    }

    // Without a browser to take the link, a notice names it.
    function test_aMomentThatCannotOpenIsNamed() {
        const shown = finishedChat(20)
        const pointer = child(shown.chart, "chartPointer")
        mouseClick(pointer, barCenter(shown.chart, 3), pointer.height - 4)
        compare(Notices.shown, true)
        compare(Notices.text, "Could not open https://www.youtube.com/watch?v=ok&t=180")
    }
}
