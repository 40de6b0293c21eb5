import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillory

// One option of a radio group, as a dense list row: the radio button, then a title and a line that
// describes it. Like the check option it never selects itself: its owner sets `selected` from the
// state that `chosen` changed.
//   title, description   the two lines
//   selected             whether this is the option in force
//   chosen()             the user picked this option (a tap on the row, Space or Enter)
T.Control {
    id: control

    property string title
    property string description
    property bool selected: false

    signal chosen()

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 0
    topPadding: 4
    bottomPadding: 4
    rightPadding: 8
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.description: description
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: chosen()
    Keys.onSpacePressed: chosen()
    Keys.onReturnPressed: chosen()
    Keys.onEnterPressed: chosen()

    background: OptionRowHighlight {
        implicitHeight: 48
        focused: control.visualFocus
        onClicked: control.chosen()
    }

    contentItem: RowLayout {
        spacing: 12

        // The Material radio: a 2 px ring of 16, and a dot of 9 when selected.
        Item {
            objectName: "radio"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 32
            implicitHeight: 32

            Rectangle {
                readonly property color ringColor: !control.enabled ? Theme.withAlpha(Theme.onSurface, 0.38)
                    : control.selected ? Theme.checkboxFill : Theme.checkboxBorderColor
                anchors.centerIn: parent
                width: 16
                height: 16
                radius: 8
                color: "transparent"
                border.width: 2
                border.color: ringColor

                Rectangle {
                    objectName: "dot"
                    anchors.centerIn: parent
                    visible: control.selected
                    width: 9
                    height: 9
                    radius: 4.5
                    color: parent.ringColor
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Label {
                objectName: "title"
                Layout.fillWidth: true
                text: control.title
                font.family: Theme.bodyLarge.family
                font.pixelSize: 13
                color: control.enabled ? Theme.onSurface : Theme.withAlpha(Theme.onSurface, 0.38)
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "description"
                Layout.fillWidth: true
                visible: text !== ""
                text: control.description
                font.family: Theme.bodyMedium.family
                font.pixelSize: 12
                color: control.enabled ? Theme.muted : Theme.withAlpha(Theme.onSurface, 0.38)
                wrapMode: Text.Wrap
            }
        }
    }
}
