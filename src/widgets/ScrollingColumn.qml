import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A page's content as one column that scrolls vertically, centred and at most maxWidth wide, with
// a margin of 24 above and below and at least 16 at the sides.
//   content    the column's items (the default property); give them Layout.fillWidth to span it
//   maxWidth   the widest the column grows (720)
//   spacing    between the items (18)
Flickable {
    id: root

    default property alias content: column.data
    property real maxWidth: 720
    property alias spacing: column.spacing

    contentWidth: width
    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        width: Math.min(root.maxWidth, root.width - 32)
        x: (root.width - width) / 2
        y: 24
        spacing: 18
    }
}
