import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// The link box and its Download button. Enter in the box and the button both ask for a download;
// the page decides what to do with the text.
ColumnLayout {
    id: box

    // A job is running: the button then adds to the queue.
    property bool busy: false
    readonly property alias text: linkField.text

    signal submitted()

    // Puts a link into the box, the caret at its end and nothing selected.
    function fill(link) {
        linkField.text = link
        linkField.cursorPosition = link.length
        linkField.deselect()
    }
    function clear() {
        linkField.clear()
    }
    function focusField() {
        linkField.forceActiveFocus()
    }
    function pasteLink() {
        const link = Desktop.clipboardText().trim()
        if (link !== "")
            fill(link)
        // Pressed from the keyboard the button has the focus: Enter then goes to the box again.
        focusField()
    }

    spacing: 12

    Label {
        text: "YouTube link"
        font: Theme.titleMedium
        color: Theme.onSurface
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        OutlinedTextField {
            id: linkField
            objectName: "linkField"
            Layout.fillWidth: true
            leadingIcon: "link"
            placeholderText: VideoSite.siteOrigin + "/watch?v=…  (a stream or its replay)"
            EnterKey.type: Qt.EnterKeyDone
            onAccepted: box.submitted()
            trailing: AppIconButton {
                objectName: "pasteButton"
                icon.name: "content_paste"
                tooltip: "Paste"
                // A click leaves the focus and the caret in the box, so that Enter queues the link.
                focusPolicy: Qt.TabFocus
                onClicked: box.pasteLink()
            }
        }

        FilledButton {
            objectName: "downloadButton"
            icon.name: "download"
            text: box.busy ? "Add to queue" : "Download"
            onClicked: box.submitted()
        }
    }
}
