import QtQuick
import QtQuick.Controls.Material.impl
import Quillory

// Where the application's notices (Notices.show) appear: a Material 3 snack bar across the bottom
// of the window that slides in, stays for the notice's time and slides out. The window places one.
Item {
    id: root

    implicitHeight: bar.implicitHeight
    visible: Notices.shown || slide.running

    Rectangle {
        id: bar

        width: root.width
        implicitHeight: Math.max(48, message.implicitHeight + 28)
        height: implicitHeight
        y: Notices.shown ? 0 : height
        color: Theme.snackBarBackground
        // The bar slides below the window's edge, which hides it.
        layer.enabled: true
        layer.effect: ElevationEffect {
            elevation: 6
            fullWidth: true
        }

        Behavior on y {
            NumberAnimation {
                id: slide
                duration: 250
                easing.type: Easing.OutCubic
            }
        }

        Text {
            id: message
            objectName: "noticeText"
            anchors.left: parent.left
            anchors.right: action.visible ? action.left : parent.right
            anchors.leftMargin: 24
            anchors.rightMargin: action.visible ? 8 : 24
            anchors.verticalCenter: parent.verticalCenter
            text: Notices.text
            font: Theme.snackBarText
            color: Theme.snackBarForeground
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        // The notice's one action, such as "Undo".
        TextButton {
            id: action
            objectName: "noticeAction"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: Notices.actionText !== ""
            text: Notices.actionText
            foreground: Theme.inversePrimary
            onClicked: Notices.act()
        }
    }
}
