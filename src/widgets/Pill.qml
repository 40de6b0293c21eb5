import QtQuick
import Quillory

// A small, fully rounded label that marks what a row is ("LIVE", "Replay"), padded 8 at the sides
// and 3 above and below.
//   text            the word, in capitals or not as given
//   color           the fill
//   textColor       the word's colour, and the dot's
//   dot             a small dot before the word
//   weight          the word's weight (Font.DemiBold); it is 10 pixels high
//   letterSpacing   the word's letter spacing (0.3)
//   borderColor     a thin outline, for a fill that matches what is behind it (transparent: none)
Rectangle {
    id: pill

    property string text
    property color textColor: Theme.muted
    property bool dot: false
    property int weight: Font.DemiBold
    property real letterSpacing: 0.3
    property color borderColor: "transparent"

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    border.width: borderColor.a > 0 ? 1 : 0
    border.color: borderColor

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            visible: pill.dot
            width: 8
            height: 8
            radius: 4
            color: pill.textColor
        }
        Text {
            objectName: "pillText"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.text
            color: pill.textColor
            font.family: Theme.labelSmall.family
            font.pixelSize: 10
            font.weight: pill.weight
            font.letterSpacing: pill.letterSpacing
        }
    }
}
