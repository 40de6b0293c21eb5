import QtQuick
import QtQuick.Controls
import Quillory

// A job's log: selectable monospace text that opens at its end and follows new lines while the view
// rests there.
Rectangle {
    id: box
    objectName: "logBox"

    property string text
    readonly property alias view: flick
    readonly property alias shownText: logText.text

    // Laying out two thousand lines anew takes a good part of a frame, and a flooding yt-dlp changes
    // them every frame: refresh at most every `spacing` ms, which grows with what a refresh costs, so
    // the window stays responsive and yt-dlp's output is read at full speed.
    property int spacing: 100
    property double lastRefresh: 0

    function refresh() {
        const started = Date.now()
        logText.text = box.text
        if (logText.lineCount > 0)
            lineHeight = logText.positionToRectangle(0).height
        const cost = Date.now() - started
        spacing = Math.max(100, 5 * cost)
        lastRefresh = Date.now()
    }

    onTextChanged: {
        if (refreshTimer.running)
            return
        const wait = lastRefresh + spacing - Date.now()
        if (wait <= 0 || !visible || logText.text === "") {
            refresh()
        } else {
            refreshTimer.interval = wait
            refreshTimer.start()
        }
    }

    Timer {
        id: refreshTimer
        onTriggered: box.refresh()
    }

    // The view is a whole number of lines high, at most maximumHeight with its padding: at its end, where
    // it opens, the top line is then whole. The height of a plain line (the first, yt-dlp's command line)
    // is taken from the text itself, as the layout rounds the font's metrics.
    property real maximumHeight: 180
    property real lineHeight: fontMetrics.height
    readonly property real padding: 8
    implicitHeight: Math.min(Math.floor((maximumHeight - 2 * padding) / lineHeight) * lineHeight,
                             logText.implicitHeight)
                    + 2 * padding
    radius: 8
    color: Theme.logBoxBackground
    border.color: logText.activeFocus ? Theme.primary : Theme.logBoxBorderColor
    border.width: logText.activeFocus ? 2 : Theme.logBoxBorderColor.a > 0 ? 1 : 0

    FontMetrics {
        id: fontMetrics
        font: Desktop.fixedFont
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.margins: box.padding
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
            return Math.max(0, contentHeight + bottomMargin - height)
        }
        function toEnd() {
            contentY = endY()
        }
        // A line with a symbol from a taller fallback font breaks the whole-line height: a gap under the
        // last line, less than a line high, then keeps the top line whole at the end.
        function fitEnd() {
            const end = contentHeight - height
            const line = end > 0 ? logText.positionToRectangle(logText.positionAt(0, end)) : null
            bottomMargin = line && line.y < end - 0.5 ? line.y + line.height - end : 0
        }

        onContentHeightChanged: { fitEnd(); if (following) toEnd() }
        onHeightChanged: { fitEnd(); if (following) toEnd() }
        // Only the user's own scrolling decides whether the view keeps following.
        onMovementEnded: following = contentY >= endY() - 2

        TextEdit {
            id: logText
            objectName: "logText"
            width: flick.width
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            activeFocusOnTab: true
            Accessible.name: "Log"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            font: Desktop.fixedFont
            color: Theme.onSurface
            selectionColor: Theme.primary
            selectedTextColor: Theme.onPrimary
        }
    }

    onVisibleChanged: if (visible) { refresh(); flick.following = true; flick.toEnd() }
}
