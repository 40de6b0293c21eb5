import QtQuick
import Quillory

// A horizontal divider: a line of the theme's divider colour and thickness, centred in 16 pixels
// of space (set the height for more or less).
//   thickness   the line (the theme's)
//   color       the line's colour (the theme's)
Item {
    id: root

    property real thickness: Theme.dividerThickness
    property color color: Theme.dividerColor

    implicitWidth: 16
    implicitHeight: 16

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: root.thickness
        color: root.color
    }
}
