import QtQuick
import QtQuick.Templates as T
import Quillory

// A button's label as the theme's buttons show it: the optional 18 px icon, then the text, centred,
// both in the content colour.
//   button      the button: its icon.name, text, font and spacing
//   color       the content colour
//   labelShown  false hides icon and text but keeps their room (for what stands in their place)
Item {
    id: content

    required property T.AbstractButton button
    property color color
    property bool labelShown: true

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: content.button.spacing
        opacity: content.labelShown ? 1 : 0

        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: content.button.icon.name !== ""
            name: content.button.icon.name
            size: 18
            color: content.color
        }
        Text {
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            text: content.button.text
            font: content.button.font
            color: content.color
        }
    }
}
