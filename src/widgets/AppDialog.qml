import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import Quillory

// A modal dialog in the app's look, centred over the window: flat on the Material 3 surface-container-
// high colour with radius 28, or raised on the card colour with radius 4 in the classic theme; the
// title in the headline style. Give it a contentItem and a footer.
//   title          the heading (the header, a Text)
//   maxWidth       the widest it gets; it keeps 40 from the window's sides otherwise (560)
//   surfaceColor   the dialog's colour, for what lies on it (a text field's label gap)
T.Dialog {
    id: dialog

    property real maxWidth: 560
    readonly property color surfaceColor: Theme.useMaterial3 ? Theme.surfaceContainerHigh : Theme.cardColor

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(maxWidth, Math.max(280, (parent ? parent.width : 0) - 80))
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    leftPadding: 24
    rightPadding: 24
    topPadding: Theme.useMaterial3 ? 16 : 20
    bottomPadding: 24
    modal: true

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.54)
    }

    background: Rectangle {
        radius: Theme.useMaterial3 ? 28 : 4
        color: dialog.surfaceColor
        border.width: Theme.cardBorderWidth
        border.color: Theme.cardBorderColor

        // Material 3 dialogs are flat; Material 2 raises them high.
        layer.enabled: !Theme.useMaterial3
        layer.effect: ElevationEffect {
            // The effect is made from a component in the dialog's context, which qmllint cannot see.
            // qmllint disable unqualified
            elevation: 24
            // qmllint enable unqualified
        }
    }

    header: Text {
        objectName: "dialogTitle"
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        text: dialog.title
        font: Theme.useMaterial3 ? Theme.headlineSmall : Theme.titleLarge
        color: Theme.onSurface
        wrapMode: Text.Wrap
    }
}
