import QtQuick
import Quillory

// The ring that marks the control with the keyboard focus: 2 px in the text buttons' colour, the primary
// one or a darker shade of it, which stands at least 3:1 against the page and the cards in every theme
// (the classic theme's primary blue does not). It lies just outside the control with a gap of the surface
// between, so that it shows around a filled button too. Fill the control with it.
//   shown    the control has the keyboard focus
//   radius   the control's corner radius
//   color    the ring's colour, for a control on a coloured bar
Rectangle {
    id: ring
    objectName: "focusRing"

    property bool shown: false

    anchors.fill: parent
    anchors.margins: -3
    radius: 0
    color: "transparent"
    border.width: 2
    border.color: Theme.textButtonForeground
    visible: shown
}
