pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillory

// One section of the help page: an icon and a title, then a body text, numbered steps, or both.
// The texts keep their line breaks; a step that wraps stays clear of its number.
//   icon    a Material Icons ligature, in the primary colour
//   title   in the medium title style
//   body    an optional text ("" for none)
//   steps   an optional list of texts, numbered from 1
ColumnLayout {
    id: section

    property string icon
    property string title
    property string body
    property list<string> steps

    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        MaterialIcon {
            name: section.icon
            size: 20
            color: Theme.primary
        }
        Label {
            objectName: "sectionTitle"
            Layout.fillWidth: true
            text: section.title
            font: Theme.titleMedium
            color: Theme.onSurface
            elide: Text.ElideRight
        }
    }

    Label {
        objectName: "sectionBody"
        Layout.fillWidth: true
        visible: section.body !== ""
        text: section.body
        textFormat: Text.PlainText
        font: Theme.bodyMedium
        lineHeight: 1.5
        color: Theme.muted
        wrapMode: Text.Wrap
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: section.steps.length > 0
        spacing: 6

        Repeater {
            model: section.steps
            delegate: RowLayout {
                id: step
                required property string modelData
                required property int index
                objectName: "step" + (index + 1)
                Layout.fillWidth: true
                spacing: 0

                Label {
                    objectName: "stepNumber"
                    Layout.alignment: Qt.AlignTop
                    text: (step.index + 1) + ".  "
                    font.family: Theme.bodyMedium.family
                    font.pixelSize: Theme.bodyMedium.pixelSize
                    font.bold: true
                    lineHeight: 1.5
                    color: Theme.primary
                }
                Label {
                    objectName: "stepText"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    text: step.modelData
                    textFormat: Text.PlainText
                    font: Theme.bodyMedium
                    lineHeight: 1.5
                    color: Theme.muted
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
