import QtQuick

// The Material state layer laid over a control: its content colour at 8 % while hovered and 10 %
// while focused from the keyboard or pressed. Give it the control's shape (anchors and radius).
//   color                         the content colour of the control
//   hovered, focused, pressed     the control's state
Rectangle {
    property bool hovered
    property bool focused
    property bool pressed

    opacity: pressed || focused ? 0.10 : hovered ? 0.08 : 0
    visible: opacity > 0
}
