import QtQuick
import QtQuick.Templates as T
import Quillory

// A secondary action that should stand out more than a text button: a Material 3 outlined button
// (transparent, a 1 px outline, primary label), shaped like the theme's filled buttons.
//   text        the label, shown as written (never upper-cased)
//   icon.name   an optional leading icon: a Material Icons ligature such as "folder_open"
T.Button {
    id: control

    readonly property bool hasIcon: icon.name !== ""
    readonly property color contentColor: enabled ? Theme.textButtonForeground
                                                  : Theme.withAlpha(Theme.onSurface, 0.38)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    leftPadding: hasIcon ? Theme.filledButtonPadding * 2 / 3 : Theme.filledButtonPadding
    rightPadding: Theme.filledButtonPadding
    topPadding: 0
    bottomPadding: 0
    spacing: 8
    hoverEnabled: true
    // Enter and Return press it as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    font: Theme.buttonLabel

    contentItem: ButtonContent {
        button: control
        color: control.contentColor
    }

    background: Rectangle {
        implicitWidth: 56
        implicitHeight: Theme.buttonHeight
        radius: Math.min(Theme.filledButtonRadius, height / 2)
        color: "transparent"
        // Material 2 draws the outline faintly; high contrast borders its buttons at 2 px.
        border.width: Math.max(1, Theme.filledButtonBorderWidth)
        border.color: !control.enabled || !Theme.useMaterial3 ? Theme.withAlpha(Theme.onSurface, 0.12)
            : control.visualFocus ? Theme.primary : Theme.outline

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
