import QtQuick
import QtQuick.Controls
import QtTest
import Quillory
import QuilloryTest

// The favourites page over the real services, opened from the home page as a user opens it, with the
// fake yt-dlp resolving and listing channels.
TestCase {
    id: testCase
    name: "FavouritesScreen"
    when: windowShown
    visible: true
    width: 900
    height: 1400

    readonly property SettingsService settings: AppScope.settings
    readonly property DownloadService downloads: AppScope.downloads
    readonly property LiveCapture live: AppScope.live

    Component {
        id: stackComponent
        StackView {
            width: testCase.width
            height: testCase.height
            initialItem: HomeScreen {}
        }
    }

    function init() {
        // A binding that breaks or loops says so in a warning.
        failOnWarning(/.?/)
        FakeYtDlp.reset()
        tryVerify(() => {
            for (let row = downloads.jobs.count - 1; row >= 0; --row)
                downloads.cancel(downloads.jobs.get(row))
            return !downloads.busy
        }, 20000, "the queue never went idle")
        downloads.clearFinished()
        // The list read from the store follows it, so take the first entry until none is left.
        while (settings.favourites.length > 0)
            settings.removeFavourite(settings.favourites[0].channelId)
        settings.setPickAction(FavouritePickAction.DownloadNow)
        settings.setOptions(settings.options.withFormat(ChatFormat.ReadableText).withKeepRawJson(false)
                            .withWriteInfoJson(false))
        settings.setOutputDir(FakeYtDlp.downloadDir)
        Notices.dismiss()
    }

    function cleanup() {
        // No gated run outlives its test, nor a live capture that watching started.
        FakeYtDlp.release()
        endLiveCaptures()
        tryVerify(() => {
            for (let row = downloads.jobs.count - 1; row >= 0; --row)
                downloads.cancel(downloads.jobs.get(row))
            return !downloads.busy
        }, 20000, "the queue never went idle")
    }

    // Stops the live captures and takes their cards away once their chats are converted.
    function endLiveCaptures() {
        for (let index = 0; index < live.captures.length; ++index)
            live.stop(live.captures[index])
        tryVerify(() => live.running === 0, 20000, "a live capture never ended")
        tryVerify(() => {
            for (let index = live.captures.length - 1; index >= 0; --index)
                live.dismiss(live.captures[index])
            return live.captures.length === 0
        }, 20000, "a live capture's chat was never converted")
    }

    function save(channelId, name) {
        settings.addFavourite(FakeYtDlp.channel(channelId, name))
    }

    // The home page in a stack, and the favourites page opened from its star button.
    function openPage() {
        const stack = createTemporaryObject(stackComponent, testCase)
        verify(stack)
        waitForRendering(stack)
        const home = stack.currentItem
        click(child(home, "favouritesButton"))
        tryCompare(stack, "busy", false)
        const page = stack.currentItem
        compare(page.objectName, "favouritesScreen")
        return { stack: stack, home: home, page: page }
    }

    function child(parent, name) {
        const found = findChild(parent, name)
        verify(found, "no " + name)
        return found
    }

    function visibleChild(parent, name) {
        const found = findChild(parent, name)
        return found !== null && found.visible
    }

    function tileOf(page, channelId) {
        let tile = null
        tryVerify(() => (tile = findChild(page, "channelTile_" + channelId)) !== null, 5000, "no tile for " + channelId)
        return tile
    }

    // Positioners and layouts place their children at the next polish: click only once they have.
    function click(item) {
        for (let up = item.parent; up; up = up.parent)
            waitForItemPolished(up)
        mouseClick(item)
    }

    function typeText(text) {
        for (const ch of text)
            keyClick(ch)
    }

    function submit(page, text) {
        const field = child(page, "channelField")
        field.text = text
        click(child(page, "addButton"))
    }

    // Opens the tile and waits for the listing; gives back the rows' stream ids from top to bottom.
    function openTile(page, channelId) {
        const tile = tileOf(page, channelId)
        click(child(tile, "tileHeader"))
        verify(tile.expanded)
        tryVerify(() => !tile.listing.loading, 10000, "the listing never came")
        return tile
    }

    // The names of the items on show, from top to bottom, once their layouts have placed them.
    function topToBottom(items, nameOf, within) {
        for (const item of items) {
            for (let up = item.parent; up; up = up.parent)
                waitForItemPolished(up)
        }
        return items.filter(item => item.visible)
                    .map(item => ({ name: nameOf(item), y: item.mapToItem(within, 0, 0).y }))
                    .sort((a, b) => a.y - b.y)
                    .map(item => item.name)
    }

    function rowIds(tile) {
        const rows = tile.listing.streams.map(stream => child(tile, "streamRow_" + stream.id))
        return topToBottom(rows, row => row.stream.id, tile)
    }

    function test_anEmptyListShowsTheAddCardAndTheEmptyState() {
        const page = openPage().page
        verify(visibleChild(page, "addCard"))
        verify(visibleChild(page, "favouritesEmptyState"))
        verify(!visibleChild(page, "addError"))
        compare(child(page, "channelField").text, "")
        tryVerify(() => child(page, "channelField").activeFocus, 2000, "the add box takes the focus")

        save("mixed", "Mixed Streams")
        verify(!visibleChild(page, "favouritesEmptyState"))
        verify(!tileOf(page, "mixed").expanded)
    }

    function test_adding_data() {
        return [
            { tag: "blank", saved: [], text: "   ", enter: false, error: "Enter a channel link or @handle.",
              runs: 0, kept: "   ", notice: "", stored: [] },
            { tag: "unknown", saved: [], text: "@missing", enter: true,
              error: "That channel could not be found. Check the link or @handle.",
              runs: 1, kept: "@missing", notice: "", stored: [] },
            { tag: "duplicate", saved: [["UCLA_DiR1FfKNvjuUpBHmylQ", "NASA"]], text: "youtube.com/@NASA/live",
              enter: false, error: "NASA is already in your favourites.", runs: 1, kept: "youtube.com/@NASA/live",
              notice: "", stored: ["UCLA_DiR1FfKNvjuUpBHmylQ"] },
            { tag: "good", saved: [["mixed", "Mixed Streams"]], text: "  @NASA ", enter: true, error: "", runs: 1,
              kept: "", notice: "Added NASA", stored: ["mixed", "UCLA_DiR1FfKNvjuUpBHmylQ"] },
            // A video's link adds the channel that published it.
            { tag: "video link", saved: [], text: "https://www.youtube.com/watch?v=NASA&t=42s", enter: true,
              error: "", runs: 1, kept: "", notice: "Added NASA", stored: ["UCLA_DiR1FfKNvjuUpBHmylQ"] },
        ]
    }

    // Every text the page shows, in one table: titles, descriptions, hints, labels, tooltips, and the
    // colours of the LIVE pill.
    function test_texts() {
        const opened = openPage()
        const page = opened.page
        const empty = child(page, "favouritesEmptyState")
        save("studio", "Night Studio")
        save("broken", "Broken Channel")
        const tile = openTile(page, "studio")
        const broken = openTile(page, "broken")
        const live = child(tile, "streamRow_stream")
        const replay = child(tile, "streamRow_ok")
        const addCard = child(page, "addCard")
        const texts = [
            [page, "title", "Favourite channels"],
            [child(page, "backButton"), "tooltip", "Back"],
            [child(addCard, "sectionTitle"), "text", "Add a channel"],
            [child(addCard, "sectionDescription"), "text", "Paste a channel link or @handle — e.g. @NASA or youtube.com/@NASA."],
            [child(page, "channelField"), "placeholderText", "@handle or channel link"],
            [child(page, "addButton"), "text", "Add"],
            [empty, "title", "No favourite channels yet"],
            [empty, "text", "Add a channel above to see its live and recent streams here, ready to download in one tap."],
            [child(tile, "channelName"), "text", "Night Studio"],
            [child(tile, "channelSubtitle"), "text", "Live & recent streams"],
            [child(tile, "refreshButton"), "tooltip", "Refresh"],
            [child(tile, "removeButton"), "tooltip", "Remove favourite"],
            [child(live, "downloadStreamButton"), "text", "Download"],
            [child(child(live, "streamBadge"), "pillText"), "text", "LIVE"],
            [child(child(replay, "streamBadge"), "pillText"), "text", "Replay"],
            [child(child(tile, "streamRow_upcoming"), "pillText"), "text", "Upcoming"],
            [child(broken, "listingErrorText"), "text", "Could not load streams for Broken Channel."],
            [child(broken, "retryButton"), "text", "Retry"],
        ]
        for (const [item, property, expected] of texts)
            compare(item[property], expected, item.objectName + "." + property)

        const pill = child(live, "streamBadge")
        verify(Qt.colorEqual(pill.color, "#B91C1C"), "LIVE pill: " + pill.color)
        verify(Qt.colorEqual(child(pill, "pillText").color, "white"), "LIVE text: " + child(pill, "pillText").color)
        verify(pill.dot)
    }
    function test_adding(data) {
        for (const [channelId, name] of data.saved)
            save(channelId, name)
        const page = openPage().page
        const field = child(page, "channelField")
        if (data.enter) {
            click(field)
            typeText(data.text)
            keyClick(Qt.Key_Return)
        } else {
            submit(page, data.text)
        }
        tryVerify(() => !child(page, "addButton").busy, 10000, "the add never finished")
        compare(child(page, "addError").text, data.error)
        compare(visibleChild(page, "addError"), data.error !== "")
        compare(field.text, data.kept)
        compare(FakeYtDlp.runCount(), data.runs)
        compare(Notices.shown, data.notice !== "")
        if (data.notice !== "")
            compare(Notices.text, data.notice)
        compare(settings.favourites.map(channel => channel.channelId), data.stored)

        // Every stored channel has its tile, collapsed, in the order of adding.
        const tiles = data.stored.map(channelId => tileOf(page, channelId))
        verify(tiles.every(tile => !tile.expanded))
        compare(topToBottom(tiles, tile => tile.channel.channelId, page), data.stored)
        compare(field.enabled, true)
        verify(field.activeFocus)
    }

    // The box and the button wait while a channel is resolved; an old message stays until then.
    function test_anAddInProgress() {
        const page = openPage().page
        const field = child(page, "channelField")
        const button = child(page, "addButton")
        submit(page, "@missing")
        tryCompare(child(page, "addError"), "text", "That channel could not be found. Check the link or @handle.", 10000)

        field.text = "@gate"
        compare(child(page, "addError").text, "That channel could not be found. Check the link or @handle.")
        click(button)
        verify(button.busy)
        verify(!button.enabled)
        verify(!field.enabled)
        verify(visibleChild(button, "busySpinner"))
        verify(!visibleChild(page, "addError"))

        tryVerify(() => FakeYtDlp.runCount() === 2, 10000)
        FakeYtDlp.release()
        tryCompare(Notices, "text", "Added Gated", 10000)
        verify(!button.busy)
        verify(button.enabled && field.enabled)
        compare(field.text, "")
        tileOf(page, "UCgate")
    }

    function test_closingWhileResolvingStoresNothing() {
        const opened = openPage()
        submit(opened.page, "@gate")
        tryVerify(() => FakeYtDlp.runCount() === 1, 10000)
        click(child(opened.page, "backButton"))
        tryCompare(opened.stack, "busy", false)
        compare(opened.stack.depth, 1)
        FakeYtDlp.release()
        wait(1500)
        compare(settings.favourites.length, 0)
        compare(Notices.shown, false)
    }

    // The first opening lists; closing and opening again shows the kept listing; Refresh lists anew.
    function test_aTileListsOnceAndRefreshListsAgain() {
        save("growing", "Growing")
        const page = openPage().page
        const tile = tileOf(page, "growing")
        verify(!visibleChild(tile, "tileBody"))
        verify(!visibleChild(tile, "refreshButton"))
        compare(FakeYtDlp.runCount(), 0)

        openTile(page, "growing")
        compare(rowIds(tile), ["take1"])
        compare(FakeYtDlp.runCount(), 1)

        click(child(tile, "tileHeader"))
        verify(!tile.expanded)
        verify(!visibleChild(tile, "tileBody"))
        click(child(tile, "tileHeader"))
        verify(tile.expanded)
        compare(rowIds(tile), ["take1"])
        compare(FakeYtDlp.runCount(), 1)

        click(child(tile, "refreshButton"))
        tryVerify(() => !tile.listing.loading, 10000)
        compare(FakeYtDlp.runCount(), 2)
        compare(rowIds(tile), ["take2"])
    }

    // While a listing runs the body spins and Refresh waits; a collapsed tile still takes the answer.
    function test_aListingInProgress() {
        save("gate", "Gate")
        const page = openPage().page
        const tile = tileOf(page, "gate")
        click(child(tile, "tileHeader"))
        verify(tile.listing.loading)
        const spinner = child(tile, "listingSpinner")
        verify(spinner.visible)
        for (let up = spinner.parent; up; up = up.parent)
            waitForItemPolished(up)
        fuzzyCompare(spinner.mapToItem(tile, spinner.width / 2, 0).x, tile.width / 2, 1)
        verify(!child(tile, "refreshButton").enabled)
        tryVerify(() => FakeYtDlp.runCount() === 1, 10000)

        click(child(tile, "tileHeader"))
        FakeYtDlp.release()
        tryVerify(() => !tile.listing.loading, 10000)
        click(child(tile, "tileHeader"))
        verify(child(tile, "refreshButton").enabled)
        verify(!visibleChild(tile, "listingSpinner"))
        compare(rowIds(tile), ["gated"])
        compare(FakeYtDlp.runCount(), 1)
    }

    function test_liveStreamsComeFirst_data() {
        return [
            { tag: "mixed", channelId: "mixed", ids: ["live1", "live2", "replay1", "replay2"],
              badges: ["LIVE", "LIVE", "Replay", "Replay"] },
            // A stream that has not started has no chat yet: it says so and offers no download.
            { tag: "upcoming", channelId: "studio", ids: ["stream", "ok", "upcoming", "flood"],
              badges: ["LIVE", "Replay", "Upcoming", "Replay"] },
        ]
    }
    function test_liveStreamsComeFirst(data) {
        save(data.channelId, "Channel")
        const page = openPage().page
        const tile = openTile(page, data.channelId)
        compare(rowIds(tile), data.ids)
        for (let i = 0; i < data.ids.length; ++i) {
            const row = child(tile, "streamRow_" + data.ids[i])
            compare(child(child(row, "streamBadge"), "pillText").text, data.badges[i])
            compare(child(row, "streamTitle").text, tile.listing.streams[i].title)
            compare(child(row, "downloadStreamButton").visible, data.badges[i] !== "Upcoming")
        }
    }

    function test_aFailedListingOffersRetry() {
        save("broken", "Broken Channel")
        const page = openPage().page
        const tile = openTile(page, "broken")
        verify(visibleChild(tile, "listingError"))
        compare(child(tile, "listingErrorText").text, "Could not load streams for Broken Channel.")
        verify(!visibleChild(tile, "noStreams"))
        compare(FakeYtDlp.runCount(), 1)

        // Opening again shows the error again without asking yt-dlp.
        click(child(tile, "tileHeader"))
        click(child(tile, "tileHeader"))
        verify(visibleChild(tile, "listingError"))
        compare(FakeYtDlp.runCount(), 1)

        click(child(tile, "retryButton"))
        tryVerify(() => !tile.listing.loading, 10000)
        compare(FakeYtDlp.runCount(), 2)
        verify(visibleChild(tile, "listingError"))
    }

    function test_aChannelWithoutStreams() {
        save("empty", "Quiet Channel")
        const page = openPage().page
        const tile = openTile(page, "empty")
        verify(visibleChild(tile, "noStreams"))
        compare(child(tile, "noStreams").text, "No streams found for this channel.")
        verify(!visibleChild(tile, "listingError"))
    }

    function test_removingAChannelLeavesTheOpenTilesAlone() {
        save("mixed", "Mixed Streams")
        save("studio", "Night Studio")
        save("growing", "Growing")
        const page = openPage().page
        const mixed = openTile(page, "mixed")
        const growing = openTile(page, "growing")
        compare(FakeYtDlp.runCount(), 2)

        click(child(tileOf(page, "studio"), "removeButton"))
        compare(settings.favourites.map(channel => channel.channelId), ["mixed", "growing"])
        tryVerify(() => findChild(page, "channelTile_studio") === null, 2000, "the tile leaves at once")
        // The next tile has moved up under the pointer: the notice can undo the removal.
        compare(Notices.shown, true)
        compare(Notices.text, "Removed Night Studio")
        compare(Notices.actionText, "Undo")

        compare(tileOf(page, "mixed"), mixed)
        compare(tileOf(page, "growing"), growing)
        verify(mixed.expanded && growing.expanded)
        compare(rowIds(mixed), ["live1", "live2", "replay1", "replay2"])
        compare(rowIds(growing), ["take1"])
        compare(FakeYtDlp.runCount(), 2)

        click(child(mixed, "removeButton"))
        compare(tileOf(page, "growing"), growing)
        compare(rowIds(growing), ["take1"])
        compare(Notices.text, "Removed Mixed Streams")

        // Undo puts the channel last removed back in its place, once.
        Notices.act()
        compare(Notices.shown, false)
        compare(settings.favourites.map(channel => channel.channelId), ["mixed", "growing"])
        verify(tileOf(page, "mixed") !== mixed)
        compare(tileOf(page, "growing"), growing)
        settings.undoRemoveFavourite()
        compare(settings.favourites.map(channel => channel.channelId), ["mixed", "growing"])
    }

    function test_aTileRemovedWhileListingDropsItsAnswer() {
        save("gate", "Gate")
        const page = openPage().page
        click(child(tileOf(page, "gate"), "tileHeader"))
        tryVerify(() => FakeYtDlp.runCount() === 1, 10000)
        click(child(tileOf(page, "gate"), "removeButton"))
        tryVerify(() => findChild(page, "channelTile_gate") === null, 2000)

        // The channel comes back as a new tile, which knows nothing of the old listing.
        save("gate", "Gate")
        const tile = tileOf(page, "gate")
        FakeYtDlp.release()
        wait(1500)
        verify(!tile.expanded)
        verify(!tile.listing.listed)
        compare(tile.listing.streams.length, 0)
    }

    function test_pickingAStream_data() {
        return [
            { tag: "download now", action: FavouritePickAction.DownloadNow },
            { tag: "fill the link box", action: FavouritePickAction.FillUrlBox },
        ]
    }
    function test_pickingAStream(data) {
        settings.setPickAction(data.action)
        settings.setOptions(settings.options.withFormat(ChatFormat.Csv).withKeepRawJson(true))
        save("studio", "Night Studio")
        const opened = openPage()
        const linkField = child(opened.home, "linkField")
        linkField.text = "a draft"
        const tile = openTile(opened.page, "studio")
        const stream = tile.listing.streams[1]
        compare(stream.id, "ok")
        // The options of the moment of the tap count.
        settings.setOptions(settings.options.withWriteInfoJson(true))

        click(child(child(tile, "streamRow_ok"), "downloadStreamButton"))
        tryCompare(opened.stack, "busy", false)
        compare(opened.stack.depth, 1)
        compare(opened.stack.currentItem, opened.home)

        const watchLink = "https://www.youtube.com/watch?v=ok"
        if (data.action === FavouritePickAction.DownloadNow) {
            compare(downloads.jobs.count, 1)
            const job = downloads.jobs.get(0)
            compare(job.url, watchLink)
            compare(job.options.format, ChatFormat.Csv)
            compare(job.options.keepRawJson, true)
            compare(job.options.writeInfoJson, true)
            compare(Notices.shown, true)
            compare(Notices.text, "Downloading chat: " + stream.title)
            compare(linkField.text, "a draft")
            tryCompare(job, "status", JobStatus.Done, 15000)
        } else {
            compare(linkField.text, watchLink)
            compare(linkField.cursorPosition, watchLink.length)
            verify(linkField.activeFocus)
            compare(downloads.jobs.count, 0)
            compare(Notices.shown, false)
        }
    }

    // Tab reaches every control in reading order, and each tells a screen reader what it is.
    function test_everyControlIsReachableWithTheKeyboard() {
        save("studio", "Night Studio")
        save("broken", "Broken Channel")
        const page = openPage().page
        const field = child(page, "channelField")
        tryVerify(() => field.activeFocus, 2000)

        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        const header = child(tileOf(page, "studio"), "tileHeader")
        verify(header.activeFocus, "Tab goes from the box over Add to the first tile")
        keyClick(Qt.Key_Space)
        const tile = tileOf(page, "studio")
        verify(tile.expanded)
        tryVerify(() => !tile.listing.loading, 10000)

        // The upcoming stream offers no download.
        const expected = ["watchOption", "refreshButton", "removeButton", "saveAllButton", "downloadStreamButton",
                          "downloadStreamButton", "downloadStreamButton", "tileHeader", "watchOption", "removeButton"]
        const names = []
        for (const objectName of expected) {
            keyClick(Qt.Key_Tab)
            const focused = page.Window.activeFocusItem
            verify(focused, "something has the focus")
            names.push(focused.objectName)
            const name = focused.Accessible.name !== "" ? focused.Accessible.name : focused.text
            verify(name !== undefined && name !== "", objectName + " has an accessible name")
        }
        compare(names, expected)

        // Enter opens the focused tile too.
        const broken = tileOf(page, "broken")
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        verify(child(broken, "tileHeader").activeFocus)
        keyClick(Qt.Key_Return)
        verify(broken.expanded)
    }

    // The studio lists two replays, a live stream and an announced one.
    function test_savingAllReplaysAndWatching() {
        // Earlier tests may have saved their chats; the library answers after what was asked before.
        AppScope.library.remove("ok")
        AppScope.library.remove("flood")
        save("studio", "Night Studio")
        const page = openPage().page
        const tile = openTile(page, "studio")
        click(child(tile, "saveAllButton"))
        tryCompare(Notices, "text", "Queued 2 chats")
        compare(downloads.jobs.count, 2)
        compare(downloads.jobs.get(0).channel, "Night Studio")
        click(child(tile, "saveAllButton"))
        tryCompare(Notices, "text", "Nothing new to queue · 2 already in the queue")
        compare(downloads.jobs.count, 2)

        const subtitle = child(tile, "channelSubtitle")
        compare(subtitle.text, "Live & recent streams")
        click(child(tile, "watchOption"))
        verify(tile.expanded, "the switch leaves the tile as it was")
        verify(settings.favourites[0].watched)
        verify(child(tile, "watchOption").checked)
        // Watching starts with a round: both replays are in the queue, and the live stream is captured.
        tryVerify(() => subtitle.text.startsWith("Checked "), 20000, subtitle.text)
        verify(subtitle.text.endsWith(" · 1 live now"), subtitle.text)
        tryCompare(live, "running", 1)
        compare(live.captures[0].videoId, "stream")

        click(child(tile, "watchOption"))
        verify(!settings.favourites[0].watched)
        compare(subtitle.text, "Live & recent streams")
        endLiveCaptures()
    }

    // From the star button to a chat file on disk, as a user goes.
    function test_aUserAddsAChannelAndDownloadsItsStream() {
        const stack = createTemporaryObject(stackComponent, testCase)
        waitForRendering(stack)
        const home = stack.currentItem
        click(child(home, "favouritesButton"))
        tryCompare(stack, "busy", false)
        const page = stack.currentItem

        click(child(page, "channelField"))
        typeText("@nightstudio")
        click(child(page, "addButton"))
        tryCompare(Notices, "text", "Added Night Studio", 10000)

        const tile = tileOf(page, "studio")
        click(child(tile, "tileHeader"))
        let row = null
        tryVerify(() => (row = findChild(tile, "streamRow_ok")) !== null && row.visible, 10000)
        click(child(row, "downloadStreamButton"))
        tryCompare(stack, "busy", false)
        compare(stack.currentItem, home)

        const job = downloads.jobs.get(0)
        let card = null
        tryVerify(() => (card = findChild(home, "jobCard_" + job.id)) !== null, 5000)
        tryCompare(job, "status", JobStatus.Done, 15000)
        compare(child(card, "jobStatusText").text, "Saved 1 file")
        verify(job.outputFiles[0].startsWith(FakeYtDlp.downloadDir), job.outputFiles[0])
        verify(Desktop.fileExists(job.outputFiles[0]))
    }
}
