import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// The heading of a card: its title in the medium title style, and below it one line that says what
// the card is for, in the small body style and the muted colour.
//   title, description
ColumnLayout {
    id: root

    property string title
    property string description

    spacing: 4

    Label {
        objectName: "sectionTitle"
        Layout.fillWidth: true
        text: root.title
        font: Theme.titleMedium
        color: Theme.onSurface
        wrapMode: Text.Wrap
    }
    Label {
        objectName: "sectionDescription"
        Layout.fillWidth: true
        text: root.description
        font: Theme.bodySmall
        color: Theme.muted
        wrapMode: Text.Wrap
    }
}
