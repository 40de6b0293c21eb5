import QtQuick
import Quillory

// The background of an option row: the whole row takes the tap, and shows the row's own hover and
// keyboard-focus highlight, as an ink well does.
//   focused     the option has the keyboard focus
//   clicked()   the row was tapped
MouseArea {
    id: row
    objectName: "row"

    property bool focused: false

    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Theme.onSurface
        opacity: row.focused ? 0.10 : row.containsMouse ? 0.04 : 0
        visible: opacity > 0
    }
    FocusRing {
        shown: row.focused
        radius: 7
    }
}
