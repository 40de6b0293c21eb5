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

    function init() {
        UpdateFixture.reset()
        dialogOpened.clear()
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
