import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtTest
import Quillory

// The design kit's controls in each of the four themes, the check option's wishes, the notices and
// the window's following of the theme.
TestCase {
    id: testCase
    name: "DesignKit"
    when: windowShown
    // A test case is invisible by default, and so would be the controls made inside it.
    visible: true
    width: 800
    height: 600

    function showMode(mode) {
        PelmarThemeService.setMode(mode)
        tryCompare(Theme, "fading", false)
        compare(Theme.theme, PelmarThemes.forMode(mode))
    }

    function sameColor(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), what + ": " + actual + ", expected " + expected)
    }

    function cleanupTestCase() {
        Notices.dismiss()
        showMode(PelmarThemeMode.Light)
    }

    Component {
        id: gallery

        ColumnLayout {
            width: 760
            spacing: 8

            PelmarGradientHeader {
                objectName: "header"
                Layout.fillWidth: true
                leftPadding: 24
                topPadding: 18
                rightPadding: 14
                bottomPadding: 18
                RowLayout {
                    objectName: "headerRow"
                    MaterialIcon { name: "forum"; color: "white" }
                    AppIconButton { objectName: "settingsButton"; icon.name: "settings"; tooltip: "Settings"; iconColor: "white"; ringColor: "white" }
                }
            }
            AppCard {
                objectName: "card"
                Layout.fillWidth: true
                ColumnLayout {
                    objectName: "cardColumn"
                    OutlinedTextField {
                        objectName: "field"
                        Layout.fillWidth: true
                        leadingIcon: "link"
                        placeholderText: "A link"
                        trailing: AppIconButton { objectName: "pasteButton"; icon.name: "content_paste"; tooltip: "Paste" }
                    }
                    FilledButton { objectName: "filled"; icon.name: "download"; text: "Download" }
                    TextButton { objectName: "textButton"; text: "Change" }
                    AppDivider { objectName: "divider"; Layout.fillWidth: true }
                    ChoiceChip { objectName: "selectedChip"; text: "Readable text"; selected: true }
                    ChoiceChip { objectName: "chip"; text: "Raw JSON" }
                    CheckOption { objectName: "option"; text: "Also keep raw JSON"; checked: true }
                    LinearProgress { objectName: "progress"; Layout.fillWidth: true }
                    Spinner { objectName: "spinner"; size: 22; strokeWidth: 2.5 }
                    StatusBox {
                        objectName: "errorBox"
                        Layout.fillWidth: true
                        color: Theme.failure
                        Text { text: "It failed." }
                    }
                    MaterialIcon { objectName: "icon"; name: "download" }
                }
            }
            NoticeArea { objectName: "notices"; Layout.fillWidth: true }
        }
    }

    function test_everyControlInEveryTheme_data() {
        return [
            { tag: "light", mode: PelmarThemeMode.Light },
            { tag: "dark", mode: PelmarThemeMode.Dark },
            { tag: "classic", mode: PelmarThemeMode.Classic },
            { tag: "highContrast", mode: PelmarThemeMode.HighContrast },
        ]
    }

    function test_everyControlInEveryTheme(data) {
        showMode(data.mode)
        const root = createTemporaryObject(gallery, testCase)
        verify(root)
        for (const name of ["header", "settingsButton", "card", "field", "pasteButton", "filled", "textButton",
                            "divider", "selectedChip", "chip", "option", "progress", "spinner", "errorBox", "icon"]) {
            const item = findChild(root, name)
            verify(item, name)
            verify(item.width > 0 && item.height > 0, name + " has no size")
        }

        // The header's content fills the band less its padding.
        const header = findChild(root, "header")
        compare(findChild(root, "headerRow").width, header.width - 24 - 14)
        compare(header.height, findChild(root, "headerRow").height + 36)

        // Buttons keep their labels as written, in the theme's colours.
        const filled = findChild(root, "filled")
        const label = findChild(filled, "label")
        compare(label.text, "Download")
        compare(label.font.capitalization, Font.MixedCase)
        compare(filled.height, Theme.buttonHeight)
        sameColor(filled.background.color, Theme.filledButtonBackground, "filled button")
        sameColor(label.color, Theme.filledButtonForeground, "filled button label")
        compare(filled.background.border.width, Theme.filledButtonBorderWidth)
        const textLabel = findChild(findChild(root, "textButton"), "label")
        compare(textLabel.font.capitalization, Font.MixedCase)
        sameColor(textLabel.color, Theme.textButtonForeground, "text button label")

        const card = findChild(root, "card")
        sameColor(card.background.color, Theme.cardColor, "card")
        compare(card.background.radius, Theme.cardRadius)
        compare(card.background.border.width, Theme.cardBorderWidth)
        // A shadow without a layer, so that a long queue of cards costs no texture each.
        compare(findChild(card.background, "keyShadow").visible, Theme.cardElevation > 0)
        verify(!card.background.layer.enabled)
        compare(findChild(root, "cardColumn").width, card.width - 32)

        // A chip shows its selection only through `selected`, which its owner sets.
        const selected = findChild(root, "selectedChip")
        sameColor(selected.background.color, Theme.chipSelectedBackground, "selected chip")
        sameColor(findChild(selected, "label").color, Theme.chipSelectedForeground, "selected chip label")
        compare(selected.background.border.width, 0)
        const chip = findChild(root, "chip")
        sameColor(chip.background.color, Theme.chipBackground, "chip")
        sameColor(findChild(chip, "label").color, Theme.chipForeground, "chip label")
        compare(chip.background.border.width, Theme.useMaterial3 ? 1 : 0)
        // Material 3 ticks the selected chip; Material 2 shows the tint alone.
        compare(findChild(selected, "check").visible, Theme.useMaterial3)
        compare(findChild(chip, "check").visible, false)
        const chipClicks = createTemporaryObject(spyComponent, testCase, { target: chip, signalName: "clicked" })
        mouseClick(chip)
        compare(chipClicks.count, 1)
        compare(chip.selected, false)

        // The text field's border: 1 px outline at rest, the focused border once it has the focus.
        const field = findChild(root, "field")
        compare(field.height, 48)
        sameColor(field.background.border.color, Theme.textFieldBorderColor, "field border")
        compare(field.background.border.width, Theme.textFieldBorderWidth)
        field.forceActiveFocus()
        sameColor(field.background.border.color, Theme.textFieldFocusedBorderColor, "focused field border")
        compare(field.background.border.width, Theme.textFieldFocusedBorderWidth)
        verify(findChild(field, "placeholder").visible)
        const paste = findChild(root, "pasteButton")
        verify(paste.x + paste.width <= field.width)

        const errorBox = findChild(root, "errorBox")
        sameColor(errorBox.background.color, Theme.withAlpha(Theme.failure, 0.12), "status box fill")
        sameColor(errorBox.background.border.color, Theme.withAlpha(Theme.failure, 0.4), "status box border")
        compare(errorBox.background.radius, 8)

        const divider = findChild(root, "divider")
        sameColor(divider.color, Theme.dividerColor, "divider")
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    Component {
        id: optionComponent
        CheckOption { text: "Save video info (.info.json)" }
    }

    function test_checkOptionWishesTheOtherValue_data() {
        return [
            { tag: "row tap, unchecked", checked: false, how: "row" },
            { tag: "row tap, checked", checked: true, how: "row" },
            { tag: "box, unchecked", checked: false, how: "box" },
            { tag: "box, checked", checked: true, how: "box" },
            { tag: "space, unchecked", checked: false, how: "space" },
        ]
    }

    function test_checkOptionWishesTheOtherValue(data) {
        const option = createTemporaryObject(optionComponent, testCase, { checked: data.checked })
        const spy = createTemporaryObject(spyComponent, testCase, { target: option, signalName: "toggled" })
        const box = findChild(option, "box")
        if (data.how === "row") {
            mouseClick(findChild(option, "label"))
        } else if (data.how === "box") {
            mouseClick(box)
        } else {
            option.forceActiveFocus()
            keyClick(Qt.Key_Space)
        }
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], !data.checked)
        // Nothing changes until the owner takes the wish ...
        compare(option.checked, data.checked)
        compare(box.checked, data.checked)
        // ... and then the box follows the owner.
        option.checked = !data.checked
        compare(box.checked, !data.checked)
    }

    Component {
        id: noticeAreaComponent
        NoticeArea { width: 400 }
    }

    Component {
        id: pageComponent
        Item {
            function complain() { Notices.show("Could not open /tmp", 60000) }
        }
    }

    function test_noticesReplaceAndExpire() {
        const area = createTemporaryObject(noticeAreaComponent, testCase)
        const text = findChild(area, "noticeText")

        // A notice outlives the page that raised it.
        const page = createTemporaryObject(pageComponent, testCase)
        page.complain()
        page.destroy()
        wait(0)
        verify(Notices.shown)
        compare(text.text, "Could not open /tmp")
        verify(area.visible)
        sameColor(text.color, Theme.snackBarForeground, "notice text")

        // A newer notice replaces it and brings its own time.
        Notices.show("Path copied", 50)
        compare(Notices.text, "Path copied")
        compare(text.text, "Path copied")
        tryCompare(Notices, "shown", false)
        tryCompare(area, "visible", false)

        Notices.show("Paste a YouTube link first")
        compare(Notices.durationMs, 4000)
        verify(Notices.shown)
        const action = findChild(area, "noticeAction")
        verify(!action.visible)
        Notices.dismiss()
        verify(!Notices.shown)

        // A notice with an action: the button takes it once, and a later notice has none.
        const target = createTemporaryObject(actionTarget, testCase)
        Notices.offer("Removed NASA", "Undo", target, "undo")
        verify(action.visible)
        compare(action.text, "Undo")
        compare(Notices.durationMs, 7000)
        mouseClick(action)
        compare(target.taken, 1)
        verify(!Notices.shown)
        Notices.act()
        compare(target.taken, 1)
        Notices.offer("Removed NASA", "Undo", target, "undo")
        Notices.show("Path copied")
        verify(!action.visible)
        Notices.act()
        compare(target.taken, 1)
        Notices.dismiss()
    }

    Component {
        id: actionTarget
        QtObject {
            property int taken: 0
            function undo() { ++taken }
        }
    }

    // WCAG's contrast ratio of two colours.
    function contrast(a, b) {
        const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        const luminance = c => 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
        const la = luminance(a)
        const lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    // The keyboard focus shows as a ring that stands 3:1 or more against what lies around the control, in
    // every theme, a filled button's and the header's white buttons' included.
    function test_focusRingInEveryTheme_data() {
        return test_everyControlInEveryTheme_data()
    }
    function test_focusRingInEveryTheme(data) {
        showMode(data.mode)
        const root = createTemporaryObject(gallery, testCase)
        const onCard = [Theme.cardColor, Theme.pageBackground]
        const onHeader = ["#001A4D", "#002E7D"]
        for (const name of ["filled", "textButton", "selectedChip", "chip", "option", "pasteButton", "settingsButton"]) {
            const control = findChild(root, name)
            const ring = findChild(control, "focusRing")
            verify(ring, name + " has a focus ring")
            verify(!ring.visible, name + " shows its ring without the focus")
            control.forceActiveFocus(Qt.TabFocusReason)
            verify(ring.visible, name + " shows no ring with the keyboard focus")
            verify(ring.border.width >= 2)
            for (const around of name === "settingsButton" ? onHeader : onCard) {
                const ratio = contrast(ring.border.color, Qt.color(around))
                verify(ratio >= 3, name + ": " + ring.border.color + " on " + around + " is " + ratio.toFixed(2) + ":1")
            }
        }
    }

    // The header band runs from navy at its top-left corner to a lighter navy at its bottom-right one.
    function test_gradientRunsBetweenItsTwoColours() {
        const root = createTemporaryObject(gallery, testCase)
        const header = findChild(root, "header")
        waitForRendering(header)
        const image = grabImage(header)
        const near = (actual, expected, what) => {
            const e = Qt.color(expected)
            verify(Math.abs(actual.r - e.r) < 3 / 255 && Math.abs(actual.g - e.g) < 3 / 255
                   && Math.abs(actual.b - e.b) < 3 / 255, what + ": " + actual + ", expected " + expected)
        }
        near(image.pixel(0, 0), "#001A4D", "top-left corner")
        near(image.pixel(image.width - 1, image.height - 1), "#002E7D", "bottom-right corner")
    }

    Component {
        id: appComponent
        QuilloryApp {}
    }

    function test_windowFollowsTheTheme_data() {
        return [
            { tag: "dark", mode: PelmarThemeMode.Dark, materialTheme: Material.Dark },
            { tag: "classic", mode: PelmarThemeMode.Classic, materialTheme: Material.Light },
            { tag: "highContrast", mode: PelmarThemeMode.HighContrast, materialTheme: Material.Light },
            { tag: "light", mode: PelmarThemeMode.Light, materialTheme: Material.Light },
        ]
    }

    function test_windowFollowsTheTheme(data) {
        const app = createTemporaryObject(appComponent, testCase)
        verify(app)
        verify(findChild(app.contentItem, "noticeArea"))
        showMode(data.mode)
        const theme = PelmarThemes.forMode(data.mode)
        sameColor(app.color, theme.pageBackground, "window")
        compare(app.Material.theme, data.materialTheme)
        sameColor(app.Material.accent, theme.primary, "Material accent")
        sameColor(app.Material.foreground, theme.onSurface, "Material foreground")
        app.close()
    }
}
