import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// What a list shows while it has nothing: a lightly tinted, outlined box with an icon, a line that
// says so and, centred, what to do about it.
//   icon      a Material Icons ligature, drawn 44 high in the muted colour
//   title     the line, in the small title style
//   text      the hint, in the muted small body style
//   radius    the corners (12)
Rectangle {
    id: box

    property string icon
    property string title
    property string text

    implicitHeight: column.implicitHeight + 48
    radius: 12
    color: Theme.withAlpha(Theme.primary, 0.04)
    border.color: Theme.outlineVariant
    border.width: 1

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 8

        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: box.icon
            size: 44
            color: Theme.muted
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: box.title
            font: Theme.titleSmall
            color: Theme.onSurface
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: box.text
            font: Theme.bodySmall
            color: Theme.muted
        }
    }
}
