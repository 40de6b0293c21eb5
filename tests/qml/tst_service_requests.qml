import QtQuick
import QtTest
import Quillory
import QuilloryTest

// The request objects through which pages wait for the services: what they show while they run,
// what they hold once answered, and that an answer for an owner that is gone lands nowhere.
TestCase {
    id: testCase
    name: "ServiceRequests"

    // Stands for a page, or a tile, that declares its requests and counts their answers.
    Component {
        id: ownerComponent

        Item {
            id: owner
            property alias lookup: lookup
            property alias listing: listing
            property alias check: check
            property int answers: 0

            ChannelLookup { id: lookup; channels: AppScope.channels; onFinished: owner.answers++ }
            StreamListing { id: listing; channels: AppScope.channels; onFinished: owner.answers++ }
            YtDlpCheck { id: check; locator: AppScope.locator; onFinished: owner.answers++ }
        }
    }

    function init() {
        failOnWarning(/.?/)
        FakeYtDlp.reset()
    }

    function cleanup() {
        // No gated run outlives its test.
        FakeYtDlp.release()
    }

    function makeOwner() {
        const owner = createTemporaryObject(ownerComponent, testCase)
        verify(owner)
        return owner
    }

    function answered(owner, count) {
        tryCompare(owner, "answers", count === undefined ? 1 : count, 10000)
    }

    function test_resolve_data() {
        return [
            { tag: "channel", text: "youtube.com/@NASA/videos", found: true, name: "NASA",
              channelId: "UCLA_DiR1FfKNvjuUpBHmylQ", error: "", runs: 1 },
            { tag: "unknown", text: "@missing", found: false, name: "", channelId: "",
              error: "That channel could not be found. Check the link or @handle.", runs: 1 },
            { tag: "unreadable", text: "@nopipe", found: false, name: "", channelId: "",
              error: "That channel could not be read. It may have no streams tab.", runs: 1 },
        ]
    }
    function test_resolve(data) {
        const owner = makeOwner()
        const lookup = owner.lookup
        lookup.resolve(data.text)
        verify(lookup.busy)
        compare(owner.answers, 0)
        answered(owner)
        compare(lookup.busy, false)
        compare(lookup.found, data.found)
        compare(lookup.error, data.error)
        compare(lookup.channel.name, data.name)
        compare(lookup.channel.channelId, data.channelId)
        compare(FakeYtDlp.runCount(), data.runs)
    }

    // A blank text needs no yt-dlp: the answer is there when the call returns.
    function test_blankTextIsAnsweredAtOnce() {
        const owner = makeOwner()
        owner.lookup.resolve("  \t")
        compare(owner.answers, 1)
        compare(owner.lookup.busy, false)
        compare(owner.lookup.found, false)
        compare(owner.lookup.error, "Enter a channel link or @handle.")
        compare(FakeYtDlp.runCount(), 0)
    }

    function test_resolveFromVideo_data() {
        return [
            { tag: "channel", url: "https://www.youtube.com/watch?v=NASA", found: true,
              channelUrl: "https://www.youtube.com/channel/UCLA_DiR1FfKNvjuUpBHmylQ", error: "" },
            { tag: "unreadable", url: "https://www.youtube.com/watch?v=twopieces", found: false,
              channelUrl: "", error: "Could not read the channel for that video." },
        ]
    }
    function test_resolveFromVideo(data) {
        const owner = makeOwner()
        owner.lookup.resolveFromVideo(data.url)
        verify(owner.lookup.busy)
        answered(owner)
        compare(owner.lookup.found, data.found)
        compare(owner.lookup.error, data.error)
        compare(owner.lookup.channel.channelUrl, data.channelUrl)
    }

    // A new lookup clears the old message at once and replaces the old answer when it comes.
    function test_aLaterLookupReplacesTheAnswer() {
        const owner = makeOwner()
        const lookup = owner.lookup
        lookup.resolve("@missing")
        answered(owner)
        verify(lookup.error !== "")
        lookup.resolve("@NASA")
        compare(lookup.error, "")
        answered(owner, 2)
        verify(lookup.found)
        compare(lookup.channel.name, "NASA")
    }

    function test_aSecondCallWhileBusyDoesNothing_data() {
        return [
            { tag: "lookup", start: owner => owner.lookup.resolve("@gate"),
              again: owner => owner.lookup.resolveFromVideo("https://www.youtube.com/watch?v=NASA"),
              busy: owner => owner.lookup.busy, answer: owner => owner.lookup.channel.name, expected: "Gated" },
            { tag: "listing", start: owner => owner.listing.load(FakeYtDlp.channel("gate", "Gate")),
              again: owner => owner.listing.load(FakeYtDlp.channel("mixed", "Mixed")),
              busy: owner => owner.listing.loading, answer: owner => owner.listing.streams[0].id, expected: "gated" },
        ]
    }
    function test_aSecondCallWhileBusyDoesNothing(data) {
        const owner = makeOwner()
        data.start(owner)
        tryVerify(() => FakeYtDlp.runCount() === 1, 10000)
        data.again(owner)
        verify(data.busy(owner))
        FakeYtDlp.release()
        answered(owner)
        verify(!data.busy(owner))
        compare(data.answer(owner), data.expected)
        compare(FakeYtDlp.runCount(), 1)
    }

    function test_listing() {
        const owner = makeOwner()
        const listing = owner.listing
        compare(listing.listed, false)
        listing.load(FakeYtDlp.channel("mixed", "Mixed"))
        verify(listing.loading)
        answered(owner)
        compare(listing.loading, false)
        compare(listing.error, "")
        verify(listing.listed)
        compare(listing.streams.map(stream => stream.id), ["live1", "live2", "replay1", "replay2"])
        compare(listing.streams.map(stream => stream.isLive), [true, true, false, false])
        compare(listing.streams[2].title, "First replay")
        compare(listing.streams[2].url, "https://www.youtube.com/watch?v=replay1")
    }

    function test_emptyListingIsNoFailure() {
        const owner = makeOwner()
        owner.listing.load(FakeYtDlp.channel("empty", "Empty"))
        answered(owner)
        verify(owner.listing.listed)
        compare(owner.listing.streams.length, 0)
        compare(owner.listing.error, "")
    }

    // A failed listing shows its message; the older listing stays behind it, and a later one clears it.
    function test_failedListingKeepsTheOlderOne() {
        const owner = makeOwner()
        const listing = owner.listing
        listing.load(FakeYtDlp.channel("mixed", "Mixed"))
        answered(owner)
        listing.load(FakeYtDlp.channel("broken", "Broken Channel"))
        answered(owner, 2)
        compare(listing.error, "Could not load streams for Broken Channel.")
        compare(listing.streams.length, 4)
        verify(listing.listed)

        listing.load(FakeYtDlp.channel("mixed", "Mixed"))
        compare(listing.error, "")
        verify(listing.loading)
        answered(owner, 3)
        compare(listing.error, "")
    }

    function test_failedFirstListing() {
        const owner = makeOwner()
        owner.listing.load(FakeYtDlp.channel("unknownchannel", "Nobody"))
        answered(owner)
        compare(owner.listing.error, "Could not load streams for Nobody.")
        compare(owner.listing.listed, false)
        compare(owner.listing.streams.length, 0)
    }

    function test_engineCheck_data() {
        return [
            { tag: "chosen copy", path: FakeYtDlp.path, source: YtDlpSource.UserConfigured,
              found: FakeYtDlp.path, version: "2023.03.04" },
            { tag: "nothing anywhere", path: FakeYtDlp.downloadDir + "/no-such-yt-dlp",
              source: YtDlpSource.Missing, found: "", version: "" },
        ]
    }
    function test_engineCheck(data) {
        const owner = makeOwner()
        const check = owner.check
        compare(check.resolution.source, YtDlpSource.Missing)
        // No built-in copy in the tests, and nothing on an empty search path.
        const searchPath = FakeYtDlp.swapSearchPath(FakeYtDlp.downloadDir)
        check.check(data.path)
        answered(owner)
        FakeYtDlp.swapSearchPath(searchPath)
        compare(check.checking, false)
        compare(check.resolution.source, data.source)
        compare(check.resolution.path, data.found)
        compare(check.version, data.version)
    }

    // A check started while another runs takes over: the path may have changed meanwhile.
    function test_theNewestEngineCheckWins() {
        const owner = makeOwner()
        const check = owner.check
        check.check(FakeYtDlp.path)
        answered(owner)
        compare(check.version, "2023.03.04")

        FakeYtDlp.holdVersion()
        check.check(FakeYtDlp.path)
        verify(check.checking)
        compare(check.version, "")
        tryVerify(() => FakeYtDlp.runCount() === 2, 10000)
        const searchPath = FakeYtDlp.swapSearchPath(FakeYtDlp.downloadDir)
        check.check("")
        answered(owner, 2)
        FakeYtDlp.swapSearchPath(searchPath)
        compare(check.resolution.source, YtDlpSource.Missing)
        compare(check.checking, false)

        // The first check's answer comes last, and is dropped.
        FakeYtDlp.release()
        wait(1500)
        compare(owner.answers, 2)
        compare(check.resolution.source, YtDlpSource.Missing)
        compare(check.version, "")
    }

    function test_ownerGoneBeforeTheAnswer_data() {
        return [
            { tag: "lookup", start: owner => owner.lookup.resolve("@gate"), request: owner => owner.lookup },
            { tag: "lookup of a video",
              start: owner => owner.lookup.resolveFromVideo("https://www.youtube.com/watch?v=gate"),
              request: owner => owner.lookup },
            { tag: "listing", start: owner => owner.listing.load(FakeYtDlp.channel("gate", "Gate")),
              request: owner => owner.listing },
            { tag: "engine check", start: owner => { FakeYtDlp.holdVersion(); owner.check.check(FakeYtDlp.path) },
              request: owner => owner.check },
        ]
    }
    function test_ownerGoneBeforeTheAnswer(data) {
        const owner = createTemporaryObject(ownerComponent, testCase)
        // A listener that outlives the owner would hear an answer that was not dropped.
        let heard = 0
        data.request(owner).finished.connect(() => heard++)
        data.start(owner)
        // The fake holds its answer until released, so the owner is surely gone first.
        tryVerify(() => FakeYtDlp.runCount() === 1, 10000)
        owner.destroy()
        wait(50)

        FakeYtDlp.release()
        wait(1500)
        compare(heard, 0)

        // The services work on for the next caller.
        FakeYtDlp.reset()
        const next = makeOwner()
        next.lookup.resolve("@NASA")
        answered(next)
        verify(next.lookup.found)
    }
}
