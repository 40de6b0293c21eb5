import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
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

    background: Rectangle {
        color: Theme.cardColor
        radius: Theme.cardRadius
        border.width: Theme.cardBorderWidth
        border.color: Theme.cardBorderColor

        layer.enabled: Theme.cardElevation > 0
        layer.effect: ElevationEffect {
            elevation: Theme.cardElevation
        }
    }
}
