import QtQuick
import Quillory

// One glyph of the Material Icons font.
//   name   the icon's ligature, e.g. "download", "star_outline", "content_copy"
//   size   width and height in pixels (24)
//   color  the glyph's colour (the theme's icon colour)
Item {
    id: root

    property string name
    property real size: 24
    property color color: Theme.iconColor

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Text {
        objectName: "glyph"
        anchors.centerIn: parent
        text: root.name
        color: root.color
        font.family: "Material Icons"
        font.pixelSize: root.size
    }
}
