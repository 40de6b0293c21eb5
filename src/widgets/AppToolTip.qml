import QtQuick
import QtQuick.Templates as T
import Quillory

// The desktop tooltip of the Material toolkit: grey (white in the dark theme) at 90 %, 12 px text,
// radius 4, just below its control; it appears at once and fades in 150 ms.
//   text   what the tooltip says
T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: parent ? parent.height + 4 : 0
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    delay: 0
    margins: 8
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    font: Theme.bodyMedium
    contentItem: Text {
        objectName: "tooltipText"
        text: control.text
        font.family: control.font.family
        font.pixelSize: 12
        color: Theme.tooltipForeground
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitHeight: 24
        radius: 4
        color: Theme.tooltipBackground
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: 150 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: 75 }
    }
}
