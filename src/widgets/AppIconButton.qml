import QtQuick
import QtQuick.Templates as T
import Quillory

// A standard Material 3 icon button: a round, transparent target with one icon and a tooltip.
//   icon.name   the icon: a Material Icons ligature such as "settings"
//   tooltip     shown on hover, and the button's accessible name
//   size        the diameter of the target (40); the icon is 24, or 18 below 40
//   iconSize    to size the icon otherwise
//   iconColor   the icon's colour (on-surface-variant; white on the gradient header, for example)
//   ringColor   the focus ring's colour (the text buttons' colour; white on the gradient header)
T.Button {
    id: control

    property string tooltip
    property real size: 40
    property real iconSize: size >= 40 ? 24 : 18
    property color iconColor: Theme.iconButtonColor
    property color ringColor: Theme.textButtonForeground

    implicitWidth: size
    implicitHeight: size
    padding: 0
    hoverEnabled: true
    // Enter and Return press it as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    contentItem: MaterialIcon {
        name: control.icon.name
        size: control.iconSize
        color: control.enabled ? control.iconColor : Theme.withAlpha(Theme.onSurface, 0.38)
    }

    background: Item {
        implicitWidth: control.size
        implicitHeight: control.size

        StateLayer {
            anchors.fill: parent
            radius: width / 2
            color: control.iconColor
            ringColor: control.ringColor
            hovered: control.hovered
            focused: control.visualFocus
            pressed: control.down
        }
    }

    AppToolTip {
        text: control.tooltip
        visible: control.hovered && control.tooltip !== ""
    }
}
