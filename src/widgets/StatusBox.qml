import QtQuick
import QtQuick.Templates as T
import Quillory

// A box that marks its content with a status colour: filled at 12 %, bordered at 40 %, radius 8.
//   color     the status colour (Theme.failure, Theme.success, ...)
//   content   the one item inside (the default property), sized to the box less its padding (12)
T.Control {
    id: control

    default property Item content
    property color color: Theme.failure

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 12
    contentItem: content

    background: Rectangle {
        radius: 8
        color: Theme.withAlpha(control.color, 0.12)
        // Selectable text inside that has the keyboard focus shows it on the edge.
        border.width: control.content && control.content.activeFocus ? 2 : 1
        border.color: Theme.withAlpha(control.color, control.content && control.content.activeFocus ? 1 : 0.4)
    }
}
