import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A page's content as one column that scrolls vertically, centred and at most maxWidth wide, with
// a margin of 24 above and below and at least 16 at the sides. It scrolls as little as needed to keep
// the control with the keyboard focus in view.
//   content               the column's items (the default property); give them Layout.fillWidth to span it
//   maxWidth              the widest the column grows (720)
//   spacing               between the items (18)
//   reveal(item, height)  scrolls as little as needed to show `height` below the top of `item` (one of
//                         the column's), or as much of it as fits with its top in view
// Page Up and Down, Home, End and the arrow keys scroll it while the control with the focus has no use
// for them (a text field has); with nothing else focused, the column holds the focus.
Flickable {
    id: root

    default property alias content: column.data
    property real maxWidth: 720
    property alias spacing: column.spacing

    function reveal(item, height) {
        if (holds(item))
            scrollTo(item.mapToItem(contentItem, 0, 0).y, height)
    }

    function holds(item) {
        let up = item
        while (up && up !== column)
            up = up.parent
        return up === column
    }

    function scrollTo(top, height) {
        const margin = 16
        const from = top - margin
        const to = from + height + 2 * margin
        let target = contentY
        if (to > target + root.height)
            target = to - root.height
        if (from < target)
            target = from
        if (target === contentY)
            return
        revealAnimation.to = Math.max(0, target)
        revealAnimation.restart()
    }

    // Of the focused control only the part that shows counts: a long text in a box of its own that
    // scrolls must not pull the page to its first line.
    function revealFocus(item) {
        if (!holds(item))
            return
        let top = item.mapToItem(contentItem, 0, 0).y
        let bottom = top + item.height
        for (let up = item.parent; up !== column; up = up.parent) {
            if (!up.clip)
                continue
            const clipTop = up.mapToItem(contentItem, 0, 0).y
            top = Math.max(top, clipTop)
            bottom = Math.min(bottom, clipTop + up.height)
        }
        scrollTo(top, Math.max(0, bottom - top))
    }

    function scrollBy(key) {
        const line = 40
        const page = Math.max(line, height - line)
        const bottom = Math.max(0, contentHeight - height)
        const target = key === Qt.Key_PageDown ? contentY + page
                     : key === Qt.Key_PageUp ? contentY - page
                     : key === Qt.Key_Down ? contentY + line
                     : key === Qt.Key_Up ? contentY - line
                     : key === Qt.Key_Home ? 0
                     : bottom
        revealAnimation.stop()
        contentY = Math.max(0, Math.min(bottom, target))
    }

    focus: true
    Keys.onPressed: event => {
        const keys = [Qt.Key_PageDown, Qt.Key_PageUp, Qt.Key_Down, Qt.Key_Up, Qt.Key_Home, Qt.Key_End]
        if (!keys.includes(event.key) || (event.modifiers & (Qt.AltModifier | Qt.MetaModifier)))
            return
        scrollBy(event.key)
        event.accepted = true
    }

    contentWidth: width
    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    // The window coming back to the front hands the focus back to where it was: that moves nothing.
    property Item lastFocus: null
    Window.onActiveFocusItemChanged: {
        const item = Window.activeFocusItem
        if (item === null || item === lastFocus)
            return
        lastFocus = item
        revealFocus(item)
    }

    // What is revealed may still be growing, the column with it: this runs over a few frames.
    NumberAnimation on contentY {
        id: revealAnimation
        running: false
        duration: 200
        easing.type: Easing.OutCubic
    }

    ColumnLayout {
        id: column
        width: Math.min(root.maxWidth, root.width - 32)
        x: (root.width - width) / 2
        y: 24
        spacing: 18
    }
}
