import QtQuick
import QtQuick.Templates as T
import Quillory

// A compact check box and its label in one tappable row. Like the chip it never changes itself:
// its owner sets `checked` from the state that `toggled` changed.
//   text            the label, in the medium body style
//   checked         the value shown
//   toggled(value)  the wish for a new value: a tap on the row (or Space) gives !checked, a change
//                   of the box gives the box's new value
T.Control {
    id: control

    property string text
    property bool checked: false

    signal toggled(bool value)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 0
    rightPadding: 8
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onToggleAction: toggled(!checked)
    Accessible.onPressAction: toggled(!checked)
    Keys.onSpacePressed: toggled(!checked)
    Keys.onReturnPressed: toggled(!checked)
    Keys.onEnterPressed: toggled(!checked)

    background: OptionRowHighlight {
        focused: control.visualFocus
        onClicked: control.toggled(!control.checked)
    }

    contentItem: Row {
        spacing: 4

        Item {
            width: box.implicitWidth
            height: box.implicitHeight
        }

        Text {
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: Theme.bodyMedium
            color: control.enabled ? Theme.onSurface : Theme.withAlpha(Theme.onSurface, 0.38)
        }
    }

    // Laid over the gap that the row leaves for it; outside the row so that the row's parts stay plain.
    T.CheckBox {
        id: box
        objectName: "box"
        x: control.leftPadding
        y: (control.height - height) / 2
        implicitWidth: 32
        implicitHeight: 32
        checked: control.checked
        enabled: control.enabled
        focusPolicy: Qt.NoFocus
        hoverEnabled: true

        onToggled: {
            const value = checked
            // The box shows the owner's value again, whatever the owner does with the wish.
            checked = Qt.binding(() => control.checked)
            control.toggled(value)
        }

        indicator: Rectangle {
            x: (box.width - width) / 2
            y: (box.height - height) / 2
            width: 18
            height: 18
            radius: 2
            readonly property color onColor: box.enabled ? Theme.checkboxFill : Theme.withAlpha(Theme.onSurface, 0.38)
            color: box.checked ? onColor : "transparent"
            border.width: box.checked ? 0 : 2
            border.color: box.enabled ? Theme.checkboxBorderColor : Theme.withAlpha(Theme.onSurface, 0.38)

            // The check mark as the Material check box draws it: a 2 px stroke through three points.
            Canvas {
                property color stroke: box.enabled ? Theme.checkboxCheck : Theme.surface

                anchors.fill: parent
                visible: box.checked
                onStrokeChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.lineWidth = 2
                    ctx.strokeStyle = stroke
                    ctx.beginPath()
                    ctx.moveTo(width * 0.15, height * 0.45)
                    ctx.lineTo(width * 0.4, height * 0.7)
                    ctx.lineTo(width * 0.85, height * 0.25)
                    ctx.stroke()
                }
            }
        }

        background: StateLayer {
            radius: width / 2
            ring: false
            color: box.checked ? Theme.checkboxFill : Theme.onSurface
            hovered: box.hovered
            pressed: box.down
        }
    }
}
