import QtQuick
import Quillory

// The Material state layer laid over a control: its content colour at 8 % while hovered and 10 %
// while focused from the keyboard or pressed, and a focus ring around it while focused. Give it the
// control's shape (anchors and radius).
//   color                         the content colour of the control
//   ringColor                     the focus ring's colour (the text buttons' colour)
//   ringOutside                   the ring lies just outside the control (true), or just inside it where
//                                 something around the control would clip it
//   ring                          whether it draws the focus ring (true)
//   hovered, focused, pressed     the control's state
Item {
    id: layer

    property color color
    property color ringColor: Theme.textButtonForeground
    property bool ringOutside: true
    // False where the control draws its ring itself.
    property bool ring: true
    property real radius: 0
    property bool hovered
    property bool focused
    property bool pressed

    visible: hovered || focused || pressed
    Rectangle {
        anchors.fill: parent
        radius: layer.radius
        color: layer.color
        opacity: layer.pressed || layer.focused ? 0.10 : layer.hovered ? 0.08 : 0
        visible: opacity > 0
    }
    FocusRing {
        objectName: layer.ring ? "focusRing" : ""
        anchors.margins: layer.ringOutside ? -3 : 2
        shown: layer.focused && layer.ring
        radius: Math.max(0, layer.radius + (layer.ringOutside ? 3 : -2))
        border.color: layer.ringColor
    }
}
