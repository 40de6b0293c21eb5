import QtQuick
import QtQuick.Controls
import QtTest
import Quillory
import QuilloryTest

// The settings page over the real services: the engine card's answer for each copy of yt-dlp, its
// Clear, Browse… and Re-check, the folder card, and the two radio groups.
TestCase {
    id: testCase
    name: "SettingsScreen"
    when: windowShown
    visible: true
    width: 800
    height: 1200

    readonly property SettingsService settings: AppScope.settings
    property string searchPath: ""
    property int themeMode: PelmarThemeMode.Dark

    Component {
        id: settingsComponent
        SettingsScreen {
            width: testCase.width
            height: testCase.height
        }
    }

    function initTestCase() {
        themeMode = PelmarThemeService.mode
    }

    function init() {
        failOnWarning(/.?/)
        FakeYtDlp.reset()
        // The built-in copy that the fake's locator extracts, or one that a test downloaded, lies where the app's
        // own locator, which has none built in, takes it for one fetched from yt-dlp's release.
        FakeYtDlp.removeFile(FakeYtDlp.ownCopyPath)
        settings.setYtDlpPath(FakeYtDlp.path)
        settings.setOutputDir(FakeYtDlp.downloadDir)
        settings.setPickAction(FavouritePickAction.DownloadNow)
        searchPath = ""
    }

    function cleanup() {
        if (searchPath !== "")
            FakeYtDlp.swapSearchPath(searchPath)
        searchPath = ""
        settings.setYtDlpPath(FakeYtDlp.path)
        settings.setOutputDir(FakeYtDlp.downloadDir)
        settings.setPickAction(FavouritePickAction.DownloadNow)
        PelmarThemeService.setMode(themeMode)
        tryCompare(Theme, "fading", false)
    }

    // Sets the search path for this test; an empty folder holds no yt-dlp.
    function useSearchPath(folder) {
        const previous = FakeYtDlp.swapSearchPath(folder)
        if (searchPath === "")
            searchPath = previous
    }

    function makePage(properties) {
        const page = createTemporaryObject(settingsComponent, testCase, properties || {})
        verify(page)
        waitForRendering(page)
        return page
    }

    function child(parent, name) {
        const found = findChild(parent, name)
        verify(found, "no " + name)
        return found
    }

    function click(item) {
        for (let up = item.parent; up; up = up.parent)
            waitForItemPolished(up)
        mouseClick(item)
    }

    function checked(page) {
        tryVerify(() => child(page, "engineStatus").visible, 10000, "the engine check never ended")
        verify(!child(page, "engineChecking").visible)
    }

    function sameColor(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), what + ": " + actual + ", expected " + expected)
    }

    // Every text the page shows, in one table: titles, descriptions, hints, labels and tooltips.
    function test_texts() {
        settings.setYtDlpPath(FakeYtDlp.path)
        settings.setOutputDir("")
        const page = makePage()
        checked(page)
        const card = name => child(page, name)
        const option = (name, part) => child(child(page, name), part)
        const onWindows = Qt.platform.os === "windows"
        const texts = [
            [page, "title", "Settings"],
            [child(card("engineCard"), "sectionTitle"), "text", "Download engine (yt-dlp)"],
            [child(card("engineCard"), "sectionDescription"), "text",
             "The app ships with yt-dlp built in, so it works out of the box. Point it at your own copy only if you prefer."],
            [child(page, "customPathField"), "label", onWindows ? "Custom yt-dlp.exe (optional)" : "Custom yt-dlp (optional)"],
            [child(page, "customPathField"), "placeholderText", "Using the built-in copy"],
            [child(page, "clearPathButton"), "tooltip", "Clear (use built-in)"],
            [child(page, "browseButton"), "text", "Browse…"],
            [child(page, "recheckButton"), "text", "Re-check"],
            [child(page, "ytDlpFileDialog"), "title", onWindows ? "Choose yt-dlp.exe" : "Choose yt-dlp"],
            [child(card("folderCard"), "sectionTitle"), "text", "Download folder"],
            [child(card("folderCard"), "sectionDescription"), "text",
             "Where chat files are saved. Each download is named after the video."],
            [child(page, "folderLabel"), "text", "No folder chosen"],
            [child(page, "changeFolderButton"), "text", "Change…"],
            [child(page, "folderPicker"), "title", "Choose the download folder"],
            [child(card("favouritesCard"), "sectionTitle"), "text", "Favourite channels"],
            [child(card("favouritesCard"), "sectionDescription"), "text",
             "What happens when you tap a stream on the Favourites screen."],
            [option("pickAction" + FavouritePickAction.DownloadNow, "title"), "text", "Download immediately"],
            [option("pickAction" + FavouritePickAction.DownloadNow, "description"), "text",
             "Tapping a stream queues its chat download right away."],
            [option("pickAction" + FavouritePickAction.FillUrlBox, "title"), "text", "Fill the link box"],
            [option("pickAction" + FavouritePickAction.FillUrlBox, "description"), "text",
             "Tapping a stream puts its link in the box so you can check options first."],
            [child(card("appearanceCard"), "sectionTitle"), "text", "Appearance"],
            [child(card("appearanceCard"), "sectionDescription"), "text",
             "Choose a theme. High Contrast maximises legibility."],
            [option("themeMode" + PelmarThemeMode.Light, "title"), "text", "Light"],
            [option("themeMode" + PelmarThemeMode.Light, "description"), "text", "Clean white background"],
            [option("themeMode" + PelmarThemeMode.Dark, "title"), "text", "Dark"],
            [option("themeMode" + PelmarThemeMode.Dark, "description"), "text", "Dark background, easy on the eyes"],
            [option("themeMode" + PelmarThemeMode.Classic, "title"), "text", "Classic"],
            [option("themeMode" + PelmarThemeMode.Classic, "description"), "text", "Traditional blue Material style"],
            [option("themeMode" + PelmarThemeMode.HighContrast, "title"), "text", "High Contrast"],
            [option("themeMode" + PelmarThemeMode.HighContrast, "description"), "text",
             "Maximum contrast for accessibility"],
        ]
        for (const [item, property, expected] of texts)
            compare(item[property], expected, item.objectName + "." + property)
    }

    function test_engineBanner_data() {
        return [
            { tag: "chosen copy", custom: FakeYtDlp.path, bundled: false, onPath: false,
              label: "Using your chosen copy", found: true },
            { tag: "built-in copy", custom: "", bundled: true, onPath: true,
              label: "Using the built-in copy", found: true },
            { tag: "on the search path", custom: "", bundled: false, onPath: true,
              label: "Using yt-dlp found on your PATH", found: true },
            { tag: "nowhere", custom: "", bundled: false, onPath: false,
              label: "yt-dlp not found", found: false },
            // The stale path stays in the field; the banner names the copy used instead.
            { tag: "chosen copy gone", custom: FakeYtDlp.downloadDir + "/gone/yt-dlp", bundled: true, onPath: false,
              label: "Using the built-in copy", found: true },
        ]
    }
    function test_engineBanner(data) {
        settings.setYtDlpPath(data.custom)
        useSearchPath(data.onPath ? FakeYtDlp.folderWithYtDlp() : FakeYtDlp.downloadDir)
        const page = createTemporaryObject(settingsComponent, testCase,
                                           data.bundled ? { locator: FakeYtDlp.bundledLocator } : {})
        // The check starts with the page: unless it is answered at once (nothing to run), the
        // first frame shows it running, with no Re-check.
        if (data.found) {
            verify(child(page, "engineChecking").visible)
            verify(!child(page, "recheckButton").visible)
        }
        checked(page)

        compare(child(page, "engineLabel").text, data.label)
        const version = child(page, "engineVersion")
        compare(version.visible, data.found)
        if (data.found)
            verify(/^Version 2023\.03\.04 · \d+ years old$/.test(version.text), version.text)
        compare(child(page, "engineIcon").name, data.found ? "check_circle" : "error")
        sameColor(child(page, "engineStatus").color, data.found ? "#15803D" : "#B91C1C", "status colour")
        verify(child(page, "recheckButton").visible)
        compare(child(page, "customPathField").text, data.custom)
        // Update where a copy is found, Download where none is.
        compare(child(page, "updateButton").visible, data.found)
        compare(child(page, "downloadYtDlpButton").visible, !data.found)
        verify(!child(page, "engineUpdateNote").visible)
    }

    // No copy anywhere: "Download yt-dlp" fetches yt-dlp's release into the app's own folder, and the card then
    // shows it as the built-in copy, new and without the age hint.
    function test_downloadYtDlpWhenNoneIsFound() {
        settings.setYtDlpPath("")
        useSearchPath(FakeYtDlp.downloadDir)
        const page = makePage()
        checked(page)
        compare(child(page, "engineLabel").text, "yt-dlp not found")
        const button = child(page, "downloadYtDlpButton")
        compare(button.text, "Download yt-dlp")
        click(button)
        verify(child(page, "updateRunning").visible)
        const result = child(page, "updateResult")
        tryVerify(() => result.visible, 20000, "the download never ended")
        checked(page)
        compare(child(page, "updateMessage").text, "Downloaded yt-dlp version " + FakeYtDlp.releaseVersion + ".")
        sameColor(result.color, "#15803D", "result colour")
        compare(child(page, "engineLabel").text, "Using the built-in copy")
        compare(child(page, "engineVersion").text, "Version " + FakeYtDlp.releaseVersion + " · today")
        verify(!child(page, "engineAgeHint").visible)
        verify(!button.visible)
        verify(child(page, "updateButton").visible)
        verify(FakeYtDlp.removeFile(FakeYtDlp.ownCopyPath))
    }

    // A copy that pip or the system's package manager installed is updated by that: the card says how, and
    // offers no update of its own.
    function test_aPackageManagersCopySaysHowItIsUpdated() {
        const path = FakeYtDlp.writeScript("pip-yt-dlp", "# from yt_dlp import main\necho 2023.03.04")
        settings.setYtDlpPath(path)
        const page = makePage()
        checked(page)
        compare(child(page, "engineLabel").text, "Using your chosen copy")
        verify(!child(page, "updateButton").visible)
        const note = child(page, "engineUpdateNote")
        verify(note.visible)
        compare(note.text, "This copy was installed with pip; update it with “pip install -U yt-dlp”.")
    }

    function test_keepTheBuiltInCopyUpToDate() {
        const page = makePage()
        const option = child(page, "autoUpdateOption")
        compare(option.text, "Keep the built-in yt-dlp up to date")
        verify(option.checked)
        click(option)
        verify(!settings.ytDlpAutoUpdate)
        verify(!option.checked)
        compare(FakeYtDlp.storedFlag("ytdlp_auto_update"), 0)
        click(option)
        verify(settings.ytDlpAutoUpdate)
        compare(FakeYtDlp.storedFlag("ytdlp_auto_update"), 1)
    }

    function test_recheckAsksAgain() {
        settings.setYtDlpPath("")
        useSearchPath(FakeYtDlp.downloadDir)
        const page = makePage()
        checked(page)
        compare(child(page, "engineLabel").text, "yt-dlp not found")

        useSearchPath(FakeYtDlp.folderWithYtDlp())
        click(child(page, "recheckButton"))
        verify(child(page, "engineChecking").visible)
        checked(page)
        compare(child(page, "engineLabel").text, "Using yt-dlp found on your PATH")
        verify(child(page, "engineVersion").text.startsWith("Version 2023.03.04 · "))
    }

    function test_clearGoesBackToTheBuiltInCopy() {
        useSearchPath(FakeYtDlp.downloadDir)
        const page = makePage({ locator: FakeYtDlp.bundledLocator })
        checked(page)
        const field = child(page, "customPathField")
        const clear = child(page, "clearPathButton")
        compare(field.text, FakeYtDlp.path)
        compare(field.cursorPosition, FakeYtDlp.path.length)
        verify(clear.visible)
        compare(clear.tooltip, "Clear (use built-in)")

        click(clear)
        compare(settings.ytDlpPath, "")
        compare(FakeYtDlp.storedText("ytdlp_path"), "")
        verify(child(page, "engineChecking").visible)
        checked(page)
        compare(child(page, "engineLabel").text, "Using the built-in copy")
        compare(field.text, "")
        verify(child(field, "placeholder").visible)
        compare(field.placeholderText, "Using the built-in copy")
        verify(!clear.visible)
    }

    function test_browseCancelledChangesNothing() {
        const page = makePage()
        checked(page)
        const runs = FakeYtDlp.runCount()
        const dialog = child(page, "ytDlpFileDialog")
        click(child(page, "browseButton"))
        tryCompare(dialog, "visible", true)
        compare(dialog.title, Qt.platform.os === "windows" ? "Choose yt-dlp.exe" : "Choose yt-dlp")
        compare(dialog.nameFilters.length, 0) // a Linux yt-dlp has no extension
        dialog.reject()
        tryCompare(dialog, "visible", false)

        wait(300)
        compare(settings.ytDlpPath, FakeYtDlp.path)
        verify(child(page, "engineStatus").visible)
        compare(FakeYtDlp.runCount(), runs)
    }

    function test_browseStoresTheChosenFileAndChecksIt() {
        settings.setYtDlpPath("")
        useSearchPath(FakeYtDlp.downloadDir)
        const page = makePage()
        checked(page)
        compare(child(page, "engineLabel").text, "yt-dlp not found")

        const chosen = FakeYtDlp.folderWithYtDlp() + "/yt-dlp"
        const dialog = child(page, "ytDlpFileDialog")
        dialog.currentFolder = Desktop.folderUrl(Desktop.folderOf(chosen))
        dialog.selectedFile = Desktop.folderUrl(chosen)
        click(child(page, "browseButton"))
        tryCompare(dialog, "visible", true)
        dialog.accept()
        compare(settings.ytDlpPath, chosen)
        compare(FakeYtDlp.storedText("ytdlp_path"), chosen)
        checked(page)
        compare(child(page, "engineLabel").text, "Using your chosen copy")
        compare(child(page, "customPathField").text, chosen)
        verify(child(page, "clearPathButton").visible)
    }

    function test_folderCard() {
        settings.setOutputDir("")
        const page = makePage()
        const label = child(page, "folderLabel")
        compare(label.text, "No folder chosen")

        // No folder dialog of the platform's here: the app's own opens.
        click(child(page, "changeFolderButton"))
        const dialog = child(child(page, "folderPicker"), "ownFolderDialog")
        tryVerify(() => dialog.opened)
        compare(dialog.title, "Choose the download folder")
        click(child(dialog.footer, "cancelButton"))
        tryVerify(() => !dialog.visible)
        compare(settings.outputDir, "")

        const chosen = FakeYtDlp.scratchFolder([])
        click(child(page, "changeFolderButton"))
        tryVerify(() => dialog.opened)
        dialog.go(chosen)
        compare(dialog.folder, chosen)
        click(child(dialog.footer, "useFolderButton"))
        compare(settings.outputDir, chosen)
        compare(FakeYtDlp.storedText("output_dir"), chosen)
        compare(label.text, chosen)

        // Next time it starts in the chosen folder.
        click(child(page, "changeFolderButton"))
        tryVerify(() => dialog.opened)
        compare(dialog.folder, chosen)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !dialog.visible)
    }

    function test_favouritesActionFollowsTheStoredValue() {
        const page = makePage()
        const now = child(page, "pickAction" + FavouritePickAction.DownloadNow)
        const fill = child(page, "pickAction" + FavouritePickAction.FillUrlBox)
        compare(now.title, "Download immediately")
        compare(fill.description, "Tapping a stream puts its link in the box so you can check options first.")
        verify(now.selected)
        verify(!fill.selected)

        click(fill)
        compare(settings.pickAction, FavouritePickAction.FillUrlBox)
        compare(FakeYtDlp.storedText("favourite_pick_action"), "fillUrlBox")
        verify(fill.selected)
        verify(!now.selected)

        // The selection shows what the settings hold, whoever changed them.
        settings.setPickAction(FavouritePickAction.DownloadNow)
        verify(now.selected)
        verify(!fill.selected)
    }

    function test_themeChoiceIsAppliedAndStored() {
        PelmarThemeService.setMode(PelmarThemeMode.Dark)
        tryCompare(Theme, "fading", false)
        const page = makePage()
        const titles = [0, 1, 2, 3].map(mode => child(page, "themeMode" + mode).title)
        compare(titles, ["Light", "Dark", "Classic", "High Contrast"])
        const highContrast = child(page, "themeMode" + PelmarThemeMode.HighContrast)
        verify(child(page, "themeMode" + PelmarThemeMode.Dark).selected)

        click(highContrast)
        // Chosen and shown at once; the colours then fade to the new theme.
        compare(PelmarThemeService.mode, PelmarThemeMode.HighContrast)
        compare(Theme.theme, PelmarThemes.highContrast)
        verify(highContrast.selected)
        verify(!child(page, "themeMode" + PelmarThemeMode.Dark).selected)
        compare(FakeYtDlp.storedText("pelmar_theme_mode"), "highContrast")
        tryCompare(Theme, "fading", false)
        sameColor(page.background.color, "white", "page background")
        sameColor(child(page, "appearanceCard").background.border.color, "black", "card border")
    }

    // The version's age, and the amber hint past 90 days, from the version text alone.
    function test_ageOfTheCopy_data() {
        return [
            { tag: "released today", version: FakeYtDlp.versionDaysOld(0), age: " · today", hint: false },
            { tag: "89 days", version: FakeYtDlp.versionDaysOld(89), age: " · 2 months old", hint: false },
            { tag: "91 days", version: FakeYtDlp.versionDaysOld(91), age: " · 3 months old", hint: true },
            { tag: "Debian 12's copy", version: "2023.03.04", hint: true },
            { tag: "not a date", version: "nightly-build", age: "", hint: false },
        ]
    }
    function test_ageOfTheCopy(data) {
        FakeYtDlp.setVersion(data.version)
        const page = makePage()
        checked(page)
        const version = child(page, "engineVersion").text
        if (data.age !== undefined)
            compare(version, "Version " + data.version + data.age)
        const hint = child(page, "engineAgeHint")
        compare(hint.visible, data.hint)
        if (data.hint) {
            const age = version.split(" · ")[1]
            compare(child(page, "engineAgeHintText").text,
                    "This copy of yt-dlp is " + age + ". YouTube changes often, and an old yt-dlp is the usual "
                    + "reason why downloads fail. Update it to get the latest fixes.")
            sameColor(hint.color, "#B45309", "hint colour")
        }
    }

    // "Update yt-dlp" runs -U on the copy in use, shows its output and how it went, then checks again.
    function test_updateYtDlp_data() {
        return [
            { tag: "updated", answer: "updated:" + FakeYtDlp.versionDaysOld(0), colour: "#15803D",
              message: "Updated yt-dlp to version " + FakeYtDlp.versionDaysOld(0) + ".",
              version: "Version " + FakeYtDlp.versionDaysOld(0) + " · today" },
            { tag: "up to date", answer: "uptodate", colour: "#15803D", message: "yt-dlp is already up to date." },
            { tag: "installed with pip", answer: "pip", colour: "#B45309",
              message: "This copy of yt-dlp was installed by a package manager or pip, so it cannot update itself. "
                       + "Update it with the tool that installed it, or download the latest yt-dlp from "
                       + "github.com/yt-dlp/yt-dlp and choose it under “"
                       + (Qt.platform.os === "windows" ? "Custom yt-dlp.exe (optional)" : "Custom yt-dlp (optional)")
                       + "” below." },
            { tag: "offline", answer: "offline", colour: "#B91C1C",
              message: "Could not reach the internet to look for a newer yt-dlp. Check your connection and try "
                       + "again." },
            { tag: "no write access", answer: "denied", colour: "#B91C1C",
              message: "yt-dlp could not update itself: Unable to write to /opt/yt-dlp/yt-dlp; try running as "
                       + "administrator" },
        ]
    }
    function test_updateYtDlp(data) {
        FakeYtDlp.setUpdateAnswer(data.answer)
        const page = makePage()
        checked(page)
        verify(!child(page, "engineUpdate").visible)
        const button = child(page, "updateButton")
        compare(button.text, "Update yt-dlp")
        click(button)
        verify(child(page, "updateRunning").visible)
        verify(!button.enabled)
        const result = child(page, "updateResult")
        tryVerify(() => result.visible, 10000, "the update never ended")
        // Then the engine is checked again.
        verify(child(page, "engineChecking").visible)
        checked(page)
        compare(child(page, "updateMessage").text, data.message)
        sameColor(result.color, data.colour, "result colour")
        const output = child(page, "updateOutput")
        verify(output.visible)
        verify(output.shownText.indexOf(data.answer === "offline" ? "ERROR: " : "version") >= 0, output.shownText)
        if (data.version !== undefined)
            compare(child(page, "engineVersion").text, data.version)
        // The old copy's hint stays, unless the copy is new now, up to date after all, or cannot update itself.
        compare(child(page, "engineAgeHint").visible, data.tag === "offline" || data.tag === "no write access")
        verify(button.enabled)

        // Another copy: the outcome was the last one's.
        click(child(page, "clearPathButton"))
        verify(!child(page, "engineUpdate").visible)
    }

    // On Windows only a program (.exe) runs as yt-dlp: a chosen script is passed over, and the card says why.
    function test_aChosenCopyThatIsPassedOverSaysWhy_data() {
        return [
            { tag: "Windows rules", windows: true, label: "Using the built-in copy", note: true },
            { tag: "Unix rules", windows: false, label: "Using your chosen copy", note: false },
        ]
    }
    function test_aChosenCopyThatIsPassedOverSaysWhy(data) {
        FakeYtDlp.useWindowsRules(data.windows)
        const page = makePage({ locator: FakeYtDlp.bundledLocator })
        checked(page)
        compare(child(page, "engineLabel").text, data.label)
        compare(child(page, "customPathField").text, FakeYtDlp.path)
        const note = child(page, "customPathNote")
        compare(note.visible, data.note)
        if (data.note) {
            const text = child(page, "customPathNoteText").text
            verify(text.indexOf("(.exe)") >= 0, text)
            // Gone with the choice.
            click(child(page, "clearPathButton"))
            checked(page)
            verify(!note.visible)
        }
    }

    // A chosen file that does not run as yt-dlp turns the card red and says so; a chosen path that is gone says
    // that it is ignored, and the built-in copy runs.
    function test_aChosenCopyThatCannotRun_data() {
        const cannotRun = "This file cannot be run as yt-dlp: it did not start, or did not answer --version as yt-dlp does."
        return [
            { tag: "another program", script: "echo 'ls (GNU coreutils) 9.1'", red: true, note: cannotRun,
              label: "Using your chosen copy" },
            { tag: "fails --version", script: "echo 2024.04.09; exit 2", red: true, note: cannotRun,
              label: "Using your chosen copy" },
            { tag: "gone", script: "", red: false, label: "Using the built-in copy",
              note: "The chosen yt-dlp no longer exists, so it is ignored and the built-in copy is used." },
        ]
    }
    function test_aChosenCopyThatCannotRun(data) {
        const path = data.script !== "" ? FakeYtDlp.writeScript("not-yt-dlp", data.script)
                                        : FakeYtDlp.downloadDir + "/gone/yt-dlp"
        settings.setYtDlpPath(path)
        const page = makePage({ locator: FakeYtDlp.bundledLocator })
        checked(page)
        compare(child(page, "engineLabel").text, data.label)
        sameColor(child(page, "engineStatus").color, data.red ? "#B91C1C" : "#15803D", "status colour")
        compare(child(page, "engineIcon").name, data.red ? "error" : "check_circle")
        verify(child(page, "customPathNote").visible)
        compare(child(page, "customPathNoteText").text, data.note)
        compare(child(page, "customPathNoteIcon").name, data.red ? "error" : "info")
        // Nothing to update on a file that does not run.
        if (data.red) {
            verify(!child(page, "updateButton").visible)
            verify(!child(page, "engineUpdateNote").visible)
        }
    }

    // Opened from a failed download that an update would likely fix.
    function test_showEngineUpdateFocusesTheButton() {
        const page = makePage()
        page.showEngineUpdate()
        checked(page)
        tryVerify(() => child(page, "updateButton").activeFocus)
    }

    // The minutes between rounds keep within 5 and 120; starting at login is off until the user turns it on.
    function test_watchingCard() {
        settings.setWatchMinutes(15)
        const page = makePage()
        const minutes = child(page, "watchMinutes")
        compare(minutes.value, 15)
        minutes.forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(settings.watchMinutes, 16)
        settings.setWatchMinutes(200)
        compare(minutes.value, 120)
        settings.setWatchMinutes(15)

        const atLogin = child(page, "startAtLoginOption")
        verify(!atLogin.checked)
        click(atLogin)
        verify(settings.startAtLogin)
        verify(atLogin.checked)
        click(atLogin)
        verify(!settings.startAtLogin)
    }
}
