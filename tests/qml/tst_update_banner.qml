import QtQuick
import QtTest
import Quillory
import QuilloryTest

// The update banner and the forced-update dialog over the real update service, which fetches its
// releases from a server on 127.0.0.1 and installs on a stand-in Windows.
TestCase {
    id: testCase
    name: "UpdateBanner"
    when: windowShown
    visible: true
    width: 800
    height: 600

    readonly property UpdateService updates: UpdateService

    Component {
        id: bannerComponent
        Item {
            property alias banner: banner
            width: testCase.width
            height: testCase.height
            UpdateBanner {
                id: banner
                width: parent.width
            }
        }
    }

    Component {
        id: appComponent
        QuilloryApp {}
    }

    SignalSpy {
        id: dialogOpened
        signalName: "opened"
    }

    // A chat download that a test started; it ends with the test.
    property var chatJob: null

    function init() {
        UpdateFixture.reset()
        dialogOpened.clear()
        // A download that another page's tests left running would keep the app busy, and every update would
        // wait for it.
        tryVerify(() => {
            const left = AppScope.downloads.runningJob
            if (left)
                AppScope.downloads.cancel(left)
            return !AppScope.downloads.busy
        }, 20000, "another test's download did not end")
    }

    function cleanup() {
        // An installer signed by the publisher must never get as far as starting: the stand-in's
        // process would not end, and its progress would stay.
        updates.cancelUpdate()
        tryVerify(() => !updates.waitingForApp, 5000)
        if (chatJob) {
            AppScope.downloads.cancel(chatJob)
            chatJob = null
        }
        tryVerify(() => !updates.appBusy, 5000, "the chat download did not end")
    }

    function makeBanner() {
        const holder = createTemporaryObject(bannerComponent, testCase)
        verify(holder)
        waitForRendering(holder)
        return holder.banner
    }

    function child(parent, name) {
        const found = findChild(parent, name)
        verify(found, "no " + name)
        return found
    }

    // A button that has just appeared is clicked once it is laid out and drawn.
    function press(button) {
        tryVerify(() => button.visible && button.width > 0, 2000, button.objectName + " never showed")
        waitForRendering(button)
        mouseClick(button)
    }

    function sameColor(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), what + ": " + actual + ", expected " + expected)
    }

    // The bar as a user reads it.
    function expectBar(banner, colour, icon, message, button) {
        tryVerify(() => banner.height > 0, 2000, "no bar")
        const bar = child(banner, "updateBar")
        verify(bar.visible)
        sameColor(bar.color, colour, "bar")
        compare(child(banner, "updateIcon").name, icon)
        compare(child(banner, "updateMessage").text.slice(0, message.length), message)
        const updateButton = child(banner, "updateButton")
        compare(updateButton.visible, button !== "")
        if (button !== "")
            compare(updateButton.text, button)
        compare(child(banner, "updateProgress").visible, button === "")
    }

    function startDownload(banner, buttonName, sizeKnown) {
        UpdateFixture.holdInstaller(sizeKnown)
        mouseClick(child(banner, buttonName))
        tryVerify(() => UpdateFixture.downloadHeld(), 5000, "the download never started")
    }

    function test_upToDateShowsNothing() {
        const banner = makeBanner()
        compare(updates.status, UpdateStatus.UpToDate)
        compare(banner.height, 0)
        verify(!child(banner, "updateBar").visible)
        verify(!child(banner, "forcedUpdateDialog").visible)
    }

    function test_offeredUpdate() {
        const banner = makeBanner()
        UpdateFixture.offer(false)
        expectBar(banner, "#1565C0", "system_update", "A new version is available to install.", "Update")
        verify(!child(banner, "forcedUpdateDialog").visible)
    }

    function test_failedAttemptAndRetry() {
        const banner = makeBanner()
        UpdateFixture.offer(false)

        startDownload(banner, "updateButton", true)
        tryCompare(child(banner, "updatePercent"), "text", "50%")
        expectBar(banner, "#1565C0", "system_update", "A new version is available to install.", "")

        UpdateFixture.finishDownload()
        tryVerify(() => !updates.downloading)
        expectBar(banner, "#C62828", "error_outline", "Update failed: ", "Retry")
        compare(child(banner, "updateMessage").text, updates.errorText)

        // Retrying clears the failure at once: blue again while the next attempt runs.
        startDownload(banner, "updateButton", true)
        expectBar(banner, "#1565C0", "system_update", "A new version is available to install.", "")
        UpdateFixture.finishDownload()
        tryVerify(() => !updates.downloading)
        expectBar(banner, "#C62828", "error_outline", "Update failed: ", "Retry")
    }

    function test_unknownSizeStaysAtZero() {
        const banner = makeBanner()
        UpdateFixture.offer(false)
        startDownload(banner, "updateButton", false)
        wait(200)
        compare(child(banner, "updatePercent").text, "0%")
        UpdateFixture.finishDownload()
        tryVerify(() => !updates.downloading)
    }

    function test_upToDateHidesErrorAndProgress() {
        const banner = makeBanner()
        UpdateFixture.offer(false)
        startDownload(banner, "updateButton", true)
        UpdateFixture.upToDate()
        verify(updates.downloading)
        compare(banner.height, 0)

        UpdateFixture.finishDownload()
        tryVerify(() => !updates.downloading)
        verify(updates.errorText !== "")
        compare(banner.height, 0)
        verify(!child(banner, "updateBar").visible)
    }

    // The installer ends the app and every download with it: while one runs, the banner asks first,
    // and a yes waits for the queue; Cancel calls the update off.
    function test_askFirstWhileADownloadRuns() {
        const banner = makeBanner()
        chatJob = AppScope.downloads.enqueue("https://www.youtube.com/watch?v=stream", AppScope.settings.options)
        tryVerify(() => updates.appBusy, 5000, "the update service never heard of the download")
        UpdateFixture.serveSignedInstaller()
        UpdateFixture.offer(false)

        press(child(banner, "updateButton"))
        const question = "A download is running. Update when it has finished?"
        tryCompare(child(banner, "updateMessage"), "text", question)
        verify(child(banner, "updateYesButton").visible)
        verify(!child(banner, "updateButton").visible)
        press(child(banner, "updateNoButton"))
        expectBar(banner, "#1565C0", "system_update", "A new version is available to install.", "Update")

        press(child(banner, "updateButton"))
        tryCompare(child(banner, "updateMessage"), "text", question)
        press(child(banner, "updateYesButton"))
        tryCompare(child(banner, "updateMessage"), "text", "The update starts when the download has finished.",
                   5000)
        sameColor(child(banner, "updateBar").color, "#1565C0", "bar")
        verify(child(banner, "updateCancelButton").visible)
        verify(!child(banner, "updateButton").visible)
        press(child(banner, "updateCancelButton"))
        tryVerify(() => !updates.waitingForApp)
        expectBar(banner, "#1565C0", "system_update", "A new version is available to install.", "Update")
        compare(updates.errorText, "")
    }

    function test_cancelADownload() {
        const banner = makeBanner()
        UpdateFixture.offer(false)
        startDownload(banner, "updateButton", true)
        const cancel = child(banner, "updateCancelButton")
        verify(cancel.visible)
        compare(cancel.text, "Cancel")
        mouseClick(cancel)
        tryVerify(() => !updates.downloading)
        expectBar(banner, "#1565C0", "system_update", "A new version is available to install.", "Update")
        compare(updates.errorText, "")
    }

    function test_forcedDialogOpensOnceAndStays() {
        const banner = makeBanner()
        const dialog = child(banner, "forcedUpdateDialog")
        dialogOpened.target = dialog
        UpdateFixture.offer(true)
        tryVerify(() => dialog.opened, 2000, "the dialog did not open")
        compare(dialogOpened.count, 1)
        compare(banner.height, 0)
        compare(dialog.header.text, "Update required")
        compare(dialog.contentItem.text, "This version is no longer supported. Please update to continue.")
        compare(child(dialog.footer, "forcedUpdateButton").text, "Update")

        // Nothing closes it: not Escape, not back, not a click beside it.
        keyClick(Qt.Key_Escape)
        wait(100)
        verify(dialog.opened, "Escape closed it")
        keyClick(Qt.Key_Back)
        wait(100)
        verify(dialog.opened, "back closed it")
        mouseClick(testCase, 5, 5)
        mouseClick(testCase, testCase.width - 5, testCase.height - 5)
        wait(100)
        verify(dialog.opened, "a click beside it closed it")

        // However often the status is announced, it is one dialog.
        UpdateFixture.upToDate()
        UpdateFixture.offer(true)
        wait(100)
        verify(dialog.opened)
        compare(dialogOpened.count, 1)

        // No longer forced: the dialog stays, and the bar shows beneath it.
        UpdateFixture.offer(false)
        expectBar(banner, "#1565C0", "system_update", "A new version is available to install.", "Update")
        verify(dialog.opened)
        compare(dialogOpened.count, 1)
    }

    function test_forcedDialogShowsTheDownload() {
        const banner = makeBanner()
        const dialog = child(banner, "forcedUpdateDialog")
        UpdateFixture.offer(true)
        tryVerify(() => dialog.opened, 2000, "the dialog did not open")
        waitForRendering(dialog.contentItem)

        startDownload(dialog.footer, "forcedUpdateButton", true)
        const progress = child(dialog.footer, "forcedUpdateProgress")
        tryCompare(progress, "text", "Downloading… 50%")
        verify(progress.visible)
        verify(!child(dialog.footer, "forcedUpdateButton").visible)
        // A forced update has no Cancel, the bar is not shown and the dialog offers none.
        verify(!findChild(dialog.footer, "updateCancelButton"))

        // The attempt fails; the button comes back for another try, and the dialog stays.
        UpdateFixture.finishDownload()
        tryVerify(() => child(dialog.footer, "forcedUpdateButton").visible)
        verify(!progress.visible)
        verify(dialog.opened)
        compare(banner.height, 0)
    }

    function test_bannerSitsAboveEveryPage() {
        const app = createTemporaryObject(appComponent, testCase)
        verify(app)
        const slot = child(app.contentItem, "bannerSlot")
        const pages = child(app.contentItem, "pages")
        const banner = child(slot, "updateBanner")
        compare(pages.y, 0)

        UpdateFixture.offer(false)
        tryVerify(() => banner.height > 0)
        compare(banner.width, app.contentItem.width)
        tryCompare(pages, "y", banner.height)
        app.close()
    }
}
