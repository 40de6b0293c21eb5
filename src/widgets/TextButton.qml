import QtQuick
import QtQuick.Templates as T
import Quillory

// A secondary action: a Material 3 text button (Material 2 in the classic theme, bold black in high
// contrast).
//   text        the label, shown as written (never upper-cased)
//   icon.name   an optional leading icon: a Material Icons ligature such as "folder_open"
//   compact     less padding and height, for tight rows
//   foreground  the label's and icon's colour (the theme's), for a button on a coloured bar
T.Button {
    id: control

    property bool compact: false
    property color foreground: Theme.textButtonForeground
    readonly property bool hasIcon: icon.name !== ""
    readonly property color contentColor: enabled ? foreground
                                                  : Theme.withAlpha(Theme.onSurface, 0.38)
    readonly property real sidePadding: compact ? 8 : Theme.textButtonPadding

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    leftPadding: sidePadding
    // With an icon the label side gets a little more room, as in Material 3.
    rightPadding: hasIcon ? sidePadding + 4 : sidePadding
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
    }

    background: Rectangle {
        implicitWidth: control.compact ? 0 : 56
        implicitHeight: control.compact ? Theme.buttonHeight - 4 : Theme.buttonHeight
        radius: Math.min(Theme.textButtonRadius, height / 2)
        color: "transparent"

        StateLayer {
            anchors.fill: parent
            radius: parent.radius
            color: control.contentColor
            hovered: control.hovered
            focused: control.visualFocus
            pressed: control.down
        }
    }
}
