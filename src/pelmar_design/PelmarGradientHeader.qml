import QtQuick
import QtQuick.Templates as T

// The kit's header band: its content on a linear gradient from the top-left corner (navy 0xFF001A4D)
// to the bottom-right corner (0xFF002E7D). The gradient is fixed; it does not follow the theme.
//   content                 the one item inside (the default property), sized to the band less its padding
//   padding                 inner spacing on every side (0)
//   leftPadding, topPadding, rightPadding, bottomPadding   each side on its own
T.Control {
    id: control

    default property Item content

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 0
    contentItem: content

    background: Item {
        objectName: "gradientBand"
        clip: true

        // A vertical gradient turned to run along the diagonal: its length is the diagonal's, so its
        // ends fall exactly on the two corners, and its width covers the whole band.
        Rectangle {
            readonly property real diagonal: Math.sqrt(parent.width * parent.width + parent.height * parent.height)

            x: (parent.width - diagonal) / 2
            y: (parent.height - diagonal) / 2
            width: diagonal
            height: diagonal
            rotation: -Math.atan2(parent.width, parent.height) * 180 / Math.PI
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#001A4D" }
                GradientStop { position: 1.0; color: "#002E7D" }
            }
        }
    }
}
