import QtQuick
import QtQuick.Templates as T
import Quillory

// A link in running text: a small icon and the underlined text in the primary colour, with the
// state layer of the other controls on hover, keyboard focus and press. The layer reaches a little
// past the link, so the link takes no more room than its text.
//   text, icon.name   what the link says, and its Material Icons ligature
T.AbstractButton {
    id: link

    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight
    leftInset: -6
    rightInset: -6
    topInset: -3
    bottomInset: -3
    hoverEnabled: true
    // Enter and Return press it as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.role: Accessible.Link
    Accessible.name: text

    background: StateLayer {
        radius: 4
        color: Theme.primary
        hovered: link.hovered
        focused: link.visualFocus
        pressed: link.down
    }

    contentItem: Row {
        spacing: 6

        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: link.icon.name
            size: 14
            color: Theme.primary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: link.text
            font.family: Theme.bodyMedium.family
            font.pixelSize: 12
            font.underline: true
            color: Theme.primary
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
