import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// The card for adding a channel: the box for a link or @handle, the Add button and the message under
// them. Enter in the box and the button both ask for the add; the page decides what to do.
AppCard {
    id: card

    // An add runs: the box and the button are disabled, the button spins.
    property bool busy: false
    // The message under the box, "" for none.
    property string error
    readonly property alias text: field.text

    signal submitted()

    function clear() {
        field.clear()
    }
    function focusField() {
        field.forceActiveFocus()
    }

    ColumnLayout {
        spacing: 0

        SectionTitle {
            Layout.fillWidth: true
            title: "Add a channel"
            description: "Paste a channel link or @handle — e.g. @NASA or " + VideoSite.mainDomain + "/@NASA."
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 10

            OutlinedTextField {
                id: field
                objectName: "channelField"
                Layout.fillWidth: true
                dense: true
                leadingIcon: "alternate_email"
                placeholderText: "@handle or channel link"
                enabled: !card.busy
                EnterKey.type: Qt.EnterKeyDone
                Accessible.name: "Channel link or @handle"
                onAccepted: card.submitted()
            }
            FilledButton {
                objectName: "addButton"
                text: "Add"
                busy: card.busy
                enabled: !card.busy
                onClicked: card.submitted()
            }
        }

        Label {
            objectName: "addError"
            Layout.fillWidth: true
            Layout.topMargin: 10
            visible: card.error !== ""
            text: card.error
            font: Theme.bodySmall
            color: Theme.error
            wrapMode: Text.Wrap
        }
    }
}
