import QtQuick
import QtQuick.Templates as T
import Quillory

// One choice of several: a Material 3 choice chip (outlined; filled with secondary-container and
// ticked when selected), a Material 2 stadium chip in the classic theme. The chip never selects
// itself: its owner sets `selected` from the state the click changed.
//   text       the label
//   selected   whether this is the chosen one
//   clicked()  the user chose this chip (also when it is already selected)
T.AbstractButton {
    id: control

    property bool selected: false
    readonly property bool showCheck: selected && Theme.useMaterial3
    readonly property color contentColor: !enabled ? Theme.withAlpha(Theme.onSurface, 0.38)
        : selected ? Theme.chipSelectedForeground : Theme.chipForeground

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: showCheck ? 8 : 16
    rightPadding: 16
    topPadding: 0
    bottomPadding: 0
    spacing: 8
    hoverEnabled: true
    // Enter and Return press it as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    font: Theme.chipLabel

    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected

    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight

        Row {
            anchors.centerIn: parent
            spacing: control.spacing

            MaterialIcon {
                objectName: "check"
                anchors.verticalCenter: parent.verticalCenter
                visible: control.showCheck
                name: "check"
                size: 18
                color: control.contentColor
            }
            Text {
                objectName: "label"
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: control.contentColor
            }
        }
    }

    background: Rectangle {
        implicitHeight: 32
        radius: Math.min(Theme.chipRadius, height / 2)
        color: !control.enabled ? (control.selected ? Theme.withAlpha(Theme.onSurface, 0.12) : "transparent")
            : control.selected ? Theme.chipSelectedBackground : Theme.chipBackground
        border.width: control.selected || Theme.chipBorderColor.a === 0 ? 0 : 1
        border.color: control.enabled ? Theme.chipBorderColor : Theme.withAlpha(Theme.onSurface, 0.12)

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
