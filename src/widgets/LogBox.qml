import QtQuick
import QtQuick.Controls
import Quillory

// A job's log: selectable monospace text that opens at its end and follows new lines while the view
// rests there.
Rectangle {
    id: box
    objectName: "logBox"

    property alias text: logText.text
    readonly property alias view: flick

    implicitHeight: Math.min(180, logText.implicitHeight + 16)
    radius: 8
    color: Theme.surfaceContainerHighest

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.margins: 8
        clip: true
        contentWidth: width
        contentHeight: logText.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            onPressedChanged: if (!pressed) flick.following = flick.contentY >= flick.endY() - 2
        }

        property bool following: true

        // Computed here rather than bound: a handler of the same change may run before a binding.
        function endY() {
            return Math.max(0, contentHeight - height)
        }
        function toEnd() {
            contentY = endY()
        }

        onContentHeightChanged: if (following) toEnd()
        onHeightChanged: if (following) toEnd()
        // Only the user's own scrolling decides whether the view keeps following.
        onMovementEnded: following = contentY >= endY() - 2

        TextEdit {
            id: logText
            width: flick.width
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            font: Desktop.fixedFont
            color: Theme.onSurface
            selectionColor: Theme.primary
            selectedTextColor: Theme.onPrimary
        }
    }

    onVisibleChanged: if (visible) { flick.following = true; flick.toEnd() }
}
