import QtQuick
import QtQuick.Controls
import QtTest
import Quillory
import QuilloryTest

// The Library page over the real services: a download by the fake yt-dlp goes into the library, the
// search box finds its messages while the user types, and a result opens the video at that moment.
TestCase {
    id: testCase
    name: "LibraryScreen"
    when: windowShown
    visible: true
    width: 900
    height: 900

    readonly property DownloadService downloads: AppScope.downloads

    Component {
        id: stackComponent
        StackView {
            width: testCase.width
            height: testCase.height
            initialItem: HomeScreen {}
        }
    }

    Component {
        id: searchComponent
        LibrarySearch { library: AppScope.library }
    }

    function init() {
        tryVerify(() => !downloads.busy, 20000, "the queue never went idle")
        downloads.clearFinished()
        AppScope.settings.setOptions(AppScope.settings.options.withFormat(ChatFormat.ReadableText)
                                     .withKeepRawJson(false).withWriteInfoJson(false))
        AppScope.settings.setOutputDir(FakeYtDlp.downloadDir)
        OpenedAddresses.reset()
        Notices.dismiss()
        // The other pages' tests download the same fixture under other video ids: each test starts from an
        // empty library.
        const chats = AppScope.library.chats
        chats.channel = ""
        AppScope.library.refresh()
        tryVerify(() => {
            for (let row = chats.count - 1; row >= 0; --row)
                AppScope.library.remove(chats.keyAt(row))
            return chats.total === 0
        }, 10000, "the library never emptied")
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

    // The fixture chat, downloaded as a transcript: the library gets it from the same pass.
    function savedChat() {
        const job = downloads.enqueue("https://www.youtube.com/watch?v=ok&title=Library%20evening",
                                      AppScope.settings.options)
        tryCompare(job, "status", JobStatus.Done, 20000)
        return job
    }

    // The library page, opened from the home page's header.
    function libraryPage() {
        const stack = createTemporaryObject(stackComponent, testCase)
        verify(stack)
        waitForRendering(stack)
        const button = child(stack.currentItem, "libraryButton")
        mouseClick(button)
        tryVerify(() => stack.currentItem && stack.currentItem.objectName === "libraryScreen")
        tryCompare(stack, "busy", false)
        return stack.currentItem
    }

    function type(text) {
        for (const c of text)
            keyClick(c)
    }

    function hitRows(page) {
        const list = child(page, "resultList")
        const rows = []
        const items = list.contentItem.children
        for (let i = 0; i < items.length; ++i) {
            if (items[i].objectName === "resultHit" && items[i].visible)
                rows.push(items[i])
        }
        rows.sort((a, b) => a.y - b.y)
        return rows
    }

    function test_typingFindsMessagesAndOpensTheirMoment() {
        savedChat()
        const page = libraryPage()
        tryVerify(() => findChild(page, "chatRow_ok") !== null, 10000, "the download reached the library")
        compare(child(page, "chatRow_ok").title, "Library evening")

        // The box has the focus. "osa" is no word of the chat; "osaka" is, and its answer replaces the first.
        const field = child(page, "librarySearchField")
        tryVerify(() => field.activeFocus)
        type("osa")
        tryCompare(child(page, "libraryStatus"), "text", "No messages match", 5000)
        type("ka")
        tryCompare(child(page, "libraryStatus"), "text", "1 message in 1 chat", 5000)
        let rows = []
        tryVerify(() => (rows = hitRows(page)).length === 1)
        const hit = rows[0]
        compare(hit.time, "1:05")
        compare(hit.author, "@mika.tanaka")
        verify(/^こんばんは :waving_hand: from <b><font color="#[0-9a-f]{6}">Osaka<\/font><\/b>$/.test(hit.markedText),
               hit.markedText)

        OpenedAddresses.catchScheme("https")
        mouseClick(hit)
        compare(OpenedAddresses.addresses, ["https://www.youtube.com/watch?v=ok&t=65"])
        compare(Notices.shown, false)

        // Whatever the box holds is searched for as written.
        field.text = "author:wren.codes demo"
        tryCompare(child(page, "libraryStatus"), "text", "1 message in 1 chat", 5000)
        tryVerify(() => hitRows(page).length === 1 && hitRows(page)[0].time === "2:06")
        field.text = "'); DROP TABLE chats; --"
        tryCompare(child(page, "libraryStatus"), "text", "No messages match", 5000)
        field.text = ""
        tryVerify(() => child(page, "chatList").visible)
        verify(findChild(page, "chatRow_ok") !== null)
    }

    // A chat whose files are gone stays in the library, marked.
    function test_deletedFilesAreMarked() {
        const job = savedChat()
        const page = libraryPage()
        tryVerify(() => findChild(page, "chatRow_ok") !== null, 10000)
        compare(child(child(page, "chatRow_ok"), "filesDeleted").visible, false)
        const files = job.outputFiles
        for (let i = 0; i < files.length; ++i)
            verify(FakeYtDlp.removeFile(files[i]))
        AppScope.library.refresh()
        // The list is made anew from the library: ask for the row each time.
        tryVerify(() => {
            const row = findChild(page, "chatRow_ok")
            return row !== null && findChild(row, "filesDeleted").visible
        }, 5000, "the chat is marked")
    }

    // Whatever the format, the chat goes into the library from the pass that converted or summarised it. A
    // chat queued from a favourite, without the video's details, is filed under the favourite's name.
    function test_everyFormatGoesIn_data() {
        return [
            { tag: "raw JSON alone", format: ChatFormat.RawJson, keepRaw: false, channel: "" },
            { tag: "CSV", format: ChatFormat.Csv, keepRaw: false, channel: "Night Studio" },
            { tag: "transcript and raw", format: ChatFormat.ReadableText, keepRaw: true, channel: "" },
        ]
    }

    function test_everyFormatGoesIn(data) {
        const search = createTemporaryObject(searchComponent, testCase)
        AppScope.library.remove("ok")
        search.query = "author:mika.tanaka osaka"
        tryVerify(() => search.answered && !search.loading && search.hitCount === 0, 5000, "the chat left the library")
        const options = AppScope.settings.options.withFormat(data.format).withKeepRawJson(data.keepRaw)
        const job = downloads.enqueue("https://www.youtube.com/watch?v=ok", options, data.channel)
        tryCompare(job, "status", JobStatus.Done, 20000)
        tryCompare(search, "hitCount", 1, 5000)
        compare(search.statusText, "1 message in 1 chat")
        compare(AppScope.library.chats.channels, data.channel ? [data.channel] : [])
    }
}
