import QtQuick
import QtTest
import Quillory
import QuilloryTest

TestCase {
    id: testCase
    name: "ChannelServiceFromQml"

    // Stands for a page that asks the channel service: it keeps the last answer and, as every
    // caller must, checks a flag kept outside itself before touching anything.
    Component {
        id: callerComponent

        Item {
            id: caller

            property var liveness: ({ alive: true, answers: 0, errors: [] })
            property var answer: null

            Component.onDestruction: liveness.alive = false

            function take(task) {
                const liveness = caller.liveness
                task.then(result => {
                    liveness.answers += 1
                    // then() drops whatever the function throws; keep it for the test to see.
                    try {
                        if (!liveness.alive)
                            return
                        caller.answer = result
                    } catch (error) {
                        liveness.errors.push(String(error))
                    }
                })
            }
            function resolve(text) {
                take(AppScope.channels.resolveChannelAsync(text))
            }
            function resolveVideo(url) {
                take(AppScope.channels.resolveChannelFromVideoAsync(url))
            }
            function list(channel) {
                take(AppScope.channels.listStreamsAsync(channel))
            }
        }
    }

    function init() {
        failOnWarning(/.?/)
        FakeYtDlp.reset()
    }

    function answerOf(caller) {
        tryVerify(() => caller.answer !== null, 10000)
        return caller.answer
    }

    function test_resolveChannel_data() {
        return [
            { tag: "channel", text: "youtube.com/@NASA/videos", ok: true, name: "NASA",
              channelId: "UCLA_DiR1FfKNvjuUpBHmylQ", error: "", runs: 1 },
            { tag: "blank", text: "  ", ok: false, name: "", channelId: "",
              error: "Enter a channel link or @handle.", runs: 0 },
            { tag: "unknown", text: "@missing", ok: false, name: "", channelId: "",
              error: "That channel could not be found. Check the link or @handle.", runs: 1 },
        ]
    }
    function test_resolveChannel(data) {
        const caller = createTemporaryObject(callerComponent, testCase)
        caller.resolve(data.text)
        const resolution = answerOf(caller)
        compare(resolution.ok, data.ok)
        compare(resolution.error, data.error)
        compare(resolution.channel.name, data.name)
        compare(resolution.channel.channelId, data.channelId)
        compare(FakeYtDlp.runCount(), data.runs)
    }

    function test_resolveChannelFromVideo_data() {
        return [
            { tag: "channel", url: "https://www.youtube.com/watch?v=NASA", ok: true,
              url2: "https://www.youtube.com/channel/UCLA_DiR1FfKNvjuUpBHmylQ", error: "" },
            { tag: "unreadable", url: "https://www.youtube.com/watch?v=twopieces", ok: false, url2: "",
              error: "Could not read the channel for that video." },
        ]
    }
    function test_resolveChannelFromVideo(data) {
        const caller = createTemporaryObject(callerComponent, testCase)
        caller.resolveVideo(data.url)
        const resolution = answerOf(caller)
        compare(resolution.ok, data.ok)
        compare(resolution.error, data.error)
        compare(resolution.channel.channelUrl, data.url2)
    }

    function test_listStreams() {
        const caller = createTemporaryObject(callerComponent, testCase)
        caller.list(FakeYtDlp.channel("mixed", "Mixed"))
        const listing = answerOf(caller)
        verify(listing.ok)
        compare(listing.error, "")
        compare(listing.streams.length, 4)
        compare(listing.streams.map(stream => stream.id), ["live1", "live2", "replay1", "replay2"])
        compare(listing.streams.map(stream => stream.isLive), [true, true, false, false])
        compare(listing.streams[2].title, "First replay")
        compare(listing.streams[2].url, "https://www.youtube.com/watch?v=replay1")
    }

    function test_listStreamsFailure() {
        const caller = createTemporaryObject(callerComponent, testCase)
        caller.list(FakeYtDlp.channel("broken", "Broken Channel"))
        const listing = answerOf(caller)
        verify(!listing.ok)
        compare(listing.error, "Could not load streams for Broken Channel.")
        compare(listing.streams.length, 0)
    }

    function test_destroyedCaller_data() {
        return [
            { tag: "resolveChannel", start: caller => caller.resolve("@gate") },
            { tag: "resolveChannelFromVideo",
              start: caller => caller.resolveVideo("https://www.youtube.com/watch?v=gate") },
            { tag: "listStreams", start: caller => caller.list(FakeYtDlp.channel("gate", "Gate")) },
        ]
    }
    function test_destroyedCaller(data) {
        const caller = createTemporaryObject(callerComponent, testCase)
        const liveness = caller.liveness
        data.start(caller)
        // The fake holds its answer until released, so the caller is surely gone first.
        tryVerify(() => FakeYtDlp.runCount() === 1, 10000)
        caller.destroy()
        tryVerify(() => !liveness.alive)

        FakeYtDlp.release()
        tryVerify(() => liveness.answers === 1, 10000)
        compare(liveness.errors, [])
    }
}
