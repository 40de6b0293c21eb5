import QtQuick
import QtQuick.Templates as T
import Quillory

// A card: Material 3 elevated card (surface-container-low, radius 12, elevation 1), the Material 2
// card in the classic theme, a flat card with a black border in high contrast.
//   content   the one item inside (the default property); it is sized to the card less its padding
//   padding   inner spacing (16); leftPadding, topPadding, ... as in any control
// Leave the Material margin of 4 around a card to the layout that holds it.
T.Control {
    id: control

    default property Item content

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 16
    contentItem: content

    // The shadow is two soft edges drawn under the card rather than a blurred layer: a layer keeps a
    // texture of the card's size, several megabytes for each card of a long queue.
    background: Rectangle {
        color: Theme.cardColor
        radius: Theme.cardRadius
        border.width: Theme.cardBorderWidth
        border.color: Theme.cardBorderColor

        Rectangle {
            objectName: "ambientShadow"
            z: -1
            anchors.fill: parent
            anchors.margins: -1
            visible: Theme.cardElevation > 0
            radius: Theme.cardRadius + 1
            color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.30 : 0.06)
        }
        Rectangle {
            objectName: "keyShadow"
            z: -1
            anchors.fill: parent
            anchors.topMargin: Theme.cardElevation
            anchors.bottomMargin: -Theme.cardElevation
            visible: Theme.cardElevation > 0
            radius: Theme.cardRadius
            color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.40 : 0.14)
        }
    }
}
