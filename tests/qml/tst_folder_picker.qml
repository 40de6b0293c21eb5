import QtQuick
import QtTest
import Qt.labs.folderlistmodel
import Quillory
import QuilloryTest

// The folder picker where the platform has no folder dialog (as under the offscreen platform): the
// app's own dialog chooses the folder it shows, empty or not, goes into folders by mouse, keys or a
// typed path, makes new folders and says why one cannot be made, and cancels without an answer.
TestCase {
    id: testCase
    name: "FolderPicker"
    when: windowShown
    visible: true
    width: 900
    height: 800

    Component {
        id: pickerComponent
        FolderPicker {
            title: "Choose a folder"
        }
    }

    SignalSpy {
        id: pickedSpy
        signalName: "picked"
    }

    function init() {
        failOnWarning(/.?/)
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

    function type(text) {
        for (const c of text)
            keyClick(c)
    }

    // A picker opened on `folder`, its own dialog shown and listing the folders named.
    function openPicker(folder, expected) {
        const picker = createTemporaryObject(pickerComponent, testCase, { folder: folder })
        verify(picker)
        pickedSpy.clear()
        pickedSpy.target = picker
        // Made when first needed, not with every page that has a picker.
        compare(findChild(picker, "ownFolderDialog"), null)
        picker.open()
        const dialog = child(picker, "ownFolderDialog")
        tryVerify(() => dialog.opened, 2000, "the dialog did not open")
        listed(dialog, expected)
        return dialog
    }

    // Waits until the dialog lists the folders named, in that order.
    function listed(dialog, expected) {
        const list = child(dialog.contentItem, "folderList")
        const names = () => {
            const result = []
            for (let i = 0; i < list.count; ++i)
                result.push(list.model.get(i, "fileName"))
            return JSON.stringify(result)
        }
        tryVerify(() => list.model.status === FolderListModel.Ready && names() === JSON.stringify(expected),
                  2000, "listed " + names() + " instead of " + JSON.stringify(expected))
        tryVerify(() => expected.every(name => findChild(list, "folder_" + name) !== null))
        waitForItemPolished(list)
    }

    function errorText(dialog) {
        const box = child(dialog.contentItem, "folderError")
        return box.visible ? child(box, "folderErrorText").text : ""
    }

    function test_choosesTheFolderItShowsEvenWhenEmpty() {
        const folder = FakeYtDlp.scratchFolder([])
        const dialog = openPicker(folder, [])
        compare(dialog.header.text, "Choose a folder")
        compare(child(dialog.contentItem, "pathField").text, folder)
        verify(child(dialog.contentItem, "noFolders").visible)
        compare(child(dialog.contentItem, "noFolders").text, "No folders inside this folder")

        const use = child(dialog.footer, "useFolderButton")
        compare(use.text, "Use this folder")
        verify(use.enabled)
        click(use)
        tryVerify(() => !dialog.visible)
        compare(pickedSpy.count, 1)
        compare(pickedSpy.signalArguments[0][0], folder)
    }

    function test_startsInTheNearestFolderThatExists() {
        const folder = FakeYtDlp.scratchFolder(["Kept"])
        const dialog = openPicker(folder + "/Gone/Deeper", ["Kept"])
        compare(dialog.folder, folder)
    }

    function test_goesIntoFoldersAndUp() {
        const folder = FakeYtDlp.scratchFolder(["beta", "Alpha", "Alpha/inner"])
        // Folders only, sorted without regard to case.
        const dialog = openPicker(folder, ["Alpha", "beta"])
        verify(!child(dialog.contentItem, "noFolders").visible)

        click(child(dialog.contentItem, "folder_Alpha"))
        compare(dialog.folder, folder + "/Alpha")
        compare(child(dialog.contentItem, "pathField").text, folder + "/Alpha")
        listed(dialog, ["inner"])

        click(child(dialog.contentItem, "upButton"))
        compare(dialog.folder, folder)
        listed(dialog, ["Alpha", "beta"])

        // The keyboard: the list has the focus, and no row is marked until Down moves to one; then
        // Enter, Backspace, Alt+Up.
        const list = child(dialog.contentItem, "folderList")
        verify(list.activeFocus)
        compare(list.currentIndex, -1)
        keyClick(Qt.Key_Return)
        compare(dialog.folder, folder)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        compare(dialog.folder, folder + "/beta")
        listed(dialog, [])
        keyClick(Qt.Key_Backspace)
        compare(dialog.folder, folder)
        listed(dialog, ["Alpha", "beta"])
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        compare(dialog.folder, folder + "/Alpha")
        keyClick(Qt.Key_Up, Qt.AltModifier)
        compare(dialog.folder, folder)

        click(child(dialog.footer, "useFolderButton"))
        compare(pickedSpy.signalArguments[0][0], folder)
    }

    function test_goesToATypedPath() {
        const folder = FakeYtDlp.scratchFolder(["Sub"])
        const dialog = openPicker(folder, ["Sub"])
        const field = child(dialog.contentItem, "pathField")

        keyClick(Qt.Key_L, Qt.ControlModifier)
        verify(field.activeFocus)
        type(folder + "/Missing")
        keyClick(Qt.Key_Return)
        compare(errorText(dialog), "There is no folder “" + folder + "/Missing”.")
        compare(dialog.folder, folder)
        compare(field.text, folder + "/Missing")

        // Escape drops what was typed, and leaves the dialog open.
        keyClick(Qt.Key_Escape)
        compare(field.text, folder)
        verify(dialog.opened)

        // A relative path lies below the folder shown.
        keyClick(Qt.Key_L, Qt.ControlModifier)
        type("Sub")
        keyClick(Qt.Key_Return)
        compare(dialog.folder, folder + "/Sub")
        compare(errorText(dialog), "")
        verify(child(dialog.contentItem, "folderList").activeFocus)
    }

    function test_makesANewFolderAndGoesIntoIt() {
        const folder = FakeYtDlp.scratchFolder([])
        const dialog = openPicker(folder, [])
        const row = child(dialog.contentItem, "newFolderRow")
        verify(!row.visible)

        click(child(dialog.footer, "newFolderButton"))
        verify(row.visible)
        const name = child(row, "newFolderName")
        verify(name.activeFocus)
        verify(!child(row, "createFolderButton").enabled)
        type("  Chat archive ")
        keyClick(Qt.Key_Return)

        verify(FakeYtDlp.folderExists(folder + "/Chat archive"))
        compare(dialog.folder, folder + "/Chat archive")
        verify(!row.visible)
        listed(dialog, [])
        verify(child(dialog.contentItem, "noFolders").visible)
        click(child(dialog.footer, "useFolderButton"))
        compare(pickedSpy.count, 1)
        compare(pickedSpy.signalArguments[0][0], folder + "/Chat archive")
    }

    function test_saysWhyAFolderCannotBeMade_data() {
        return [
            { tag: "slash", name: "a/b", error: "A folder name cannot contain “/”." },
            { tag: "taken", name: "Taken", error: "“Taken” already exists here." },
            { tag: "dot dot", name: "..", error: "“..” cannot be a folder name." },
            { tag: "too long", name: "x".repeat(300),
              error: "Could not make the folder “" + "x".repeat(300) + "”: File name too long." }
        ]
    }

    function test_saysWhyAFolderCannotBeMade(data) {
        const folder = FakeYtDlp.scratchFolder(["Taken"])
        const dialog = openPicker(folder, ["Taken"])
        const row = child(dialog.contentItem, "newFolderRow")
        keyClick(Qt.Key_N, Qt.ControlModifier | Qt.ShiftModifier)
        verify(row.visible)
        type(data.name)
        click(child(row, "createFolderButton"))

        compare(errorText(dialog), data.error)
        compare(dialog.folder, folder)
        listed(dialog, ["Taken"])
        // The name stays for mending; Escape closes the row, not the dialog.
        verify(row.visible)
        compare(child(row, "newFolderName").text, data.name)
        keyClick(Qt.Key_Escape)
        verify(!row.visible)
        compare(errorText(dialog), "")
        verify(dialog.opened)
    }

    function test_cancelAnswersNothing_data() {
        return [{ tag: "Cancel button", escape: false }, { tag: "Escape", escape: true }]
    }

    function test_cancelAnswersNothing(data) {
        const folder = FakeYtDlp.scratchFolder(["Sub"])
        const dialog = openPicker(folder, ["Sub"])
        click(child(dialog.contentItem, "folder_Sub"))
        if (data.escape)
            keyClick(Qt.Key_Escape)
        else
            click(child(dialog.footer, "cancelButton"))
        tryVerify(() => !dialog.visible)
        wait(50)
        compare(pickedSpy.count, 0)

        // Opened again, it starts afresh in the picker's folder.
        pickedSpy.target.open()
        tryVerify(() => dialog.opened)
        compare(dialog.folder, folder)
    }
}
