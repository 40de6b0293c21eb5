import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import Quillory

// The main action of a card or page: a Material 3 filled button; the raised button in the classic
// theme; black with a black border in high contrast.
//   text        the label, shown as written (never upper-cased)
//   icon.name   an optional leading icon: a Material Icons ligature such as "download"
//   compact     less padding and height, for tight rows
//   busy        a small spinner stands in place of the icon and label, the width kept; disable the
//               button as well while it is busy
T.Button {
    id: control

    property bool compact: false
    property bool busy: false
    readonly property bool hasIcon: icon.name !== ""
    readonly property color contentColor: enabled ? Theme.filledButtonForeground
                                                  : Theme.withAlpha(Theme.onSurface, 0.38)
    readonly property real sidePadding: compact ? 12 : Theme.filledButtonPadding
    // Material 3 raises a filled button a little on hover; Material 2 raises it on hover and press.
    readonly property int elevation: !enabled ? 0
        : Theme.useMaterial3 ? Theme.filledButtonElevation + (hovered && !down ? 1 : 0)
        : down ? 8 : hovered || visualFocus ? 4 : Theme.filledButtonElevation

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    leftPadding: hasIcon ? sidePadding * 2 / 3 : sidePadding
    rightPadding: sidePadding
    topPadding: 0
    bottomPadding: 0
    spacing: 8
    hoverEnabled: true
    // Enter and Return press it as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    font: Theme.buttonLabel
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: ButtonContent {
        button: control
        color: control.contentColor
        labelShown: !control.busy

        Spinner {
            objectName: "busySpinner"
            anchors.centerIn: parent
            visible: control.busy
            size: 18
            strokeWidth: 2
            color: Theme.primary
        }
    }

    // Beside the background, whose shadow's layer would cut off what lies outside it.
    FocusRing {
        anchors.fill: control.background
        radius: Math.min(Theme.filledButtonRadius, control.background.height / 2) + 3
        shown: control.visualFocus
    }

    background: Rectangle {
        implicitWidth: control.compact ? 48 : 56
        implicitHeight: control.compact ? Theme.buttonHeight - 4 : Theme.buttonHeight
        radius: Math.min(Theme.filledButtonRadius, height / 2)
        color: control.enabled ? Theme.filledButtonBackground : Theme.withAlpha(Theme.onSurface, 0.12)
        border.width: Theme.filledButtonBorderWidth
        border.color: control.enabled ? Theme.filledButtonBorderColor : "transparent"

        StateLayer {
            anchors.fill: parent
            radius: parent.radius
            color: control.contentColor
            ring: false
            hovered: control.hovered
            focused: control.visualFocus
            pressed: control.down
        }

        layer.enabled: control.elevation > 0
        layer.effect: ElevationEffect {
            // The effect is made from a component in the button's context, which qmllint cannot see.
            // qmllint disable unqualified
            elevation: control.elevation
            // qmllint enable unqualified
        }
    }
}
