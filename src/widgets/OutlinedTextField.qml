import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Quillory

// A single-line text field with an outline border: 1 px outline, on-surface on hover, 2 px primary
// while focused (the high-contrast and classic themes set their own). 48 high at desktop density.
//   text, placeholderText   what is typed, and the hint shown while it is empty
//   dense                   40 high instead of 48
//   leadingIcon             an optional icon at the start: a Material Icons ligature such as "link"
//   trailing                an optional item at the end, typically an AppIconButton
//   accepted()              Enter was pressed (from TextInput)
T.TextField {
    id: control

    property string leadingIcon
    property Item trailing: null
    property bool dense: false

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            placeholderText ? placeholder.implicitWidth + leftPadding + rightPadding : 0,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    leftPadding: leadingIcon !== "" ? 48 : 12
    rightPadding: trailing ? trailingSlot.width + 8 : 12
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    hoverEnabled: true
    selectByMouse: true

    font: Theme.bodyLarge
    color: enabled ? Theme.onSurface : Theme.withAlpha(Theme.onSurface, 0.38)
    selectionColor: Theme.withAlpha(Theme.primary, 0.4)
    selectedTextColor: Theme.onSurface
    placeholderTextColor: enabled ? Theme.hintColor : Theme.withAlpha(Theme.onSurface, 0.38)
    Material.accent: Theme.textFieldFocusedBorderColor
    cursorDelegate: CursorDelegate {}

    Text {
        id: placeholder
        objectName: "placeholder"
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        elide: Text.ElideRight
        renderType: control.renderType
        visible: !control.length && !control.preeditText
    }

    MaterialIcon {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: control.leadingIcon !== ""
        name: control.leadingIcon
        color: control.enabled ? Theme.onSurfaceVariant : Theme.withAlpha(Theme.onSurface, 0.38)
    }

    Item {
        id: trailingSlot
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: control.trailing ? control.trailing.implicitWidth : 0
        height: control.trailing ? control.trailing.implicitHeight : 0
        children: control.trailing ? [control.trailing] : []
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: control.dense ? 40 : 48
        radius: Theme.textFieldRadius
        color: "transparent"
        border.width: control.activeFocus ? Theme.textFieldFocusedBorderWidth : Theme.textFieldBorderWidth
        border.color: !control.enabled ? Theme.withAlpha(Theme.onSurface, 0.12)
            : control.activeFocus ? Theme.textFieldFocusedBorderColor
            : control.hovered ? Theme.textFieldHoverBorderColor : Theme.textFieldBorderColor
    }
}
