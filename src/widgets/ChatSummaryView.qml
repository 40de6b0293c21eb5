pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillory

// A finished chat at a glance: one line of counts, then its messages per minute as bars (wider ones for
// a long chat) with the start and end of the stream under them. Hovering a bar tells its minute and
// count; clicking it asks for that moment of the video. The five busiest bars carry marks that Tab
// reaches in the order of time and Enter or Space opens. All bars are drawn by one canvas, so a long chat costs no more items
// than a short one.
//   summary     the chat's summary
//   canOpen     whether a moment can be opened (the link names a video)
//   momentChosen(seconds)   a bar or mark was clicked: the second of the video it starts at
ColumnLayout {
    id: view
    objectName: "chatSummary"

    required property chatSummary summary
    property bool canOpen: true

    signal momentChosen(real seconds)

    readonly property int barCount: summary.bars.length
    readonly property alias hoveredBar: pointer.bar

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: "insights"
            size: 16
            color: Theme.primary
        }
        Label {
            objectName: "summaryLine"
            Layout.fillWidth: true
            text: view.summary.line
            font: Theme.bodySmall
            color: Theme.onSurface
            wrapMode: Text.Wrap
        }
    }

    Item {
        id: chart
        objectName: "messagesChart"
        Layout.fillWidth: true
        Layout.topMargin: 2
        visible: view.barCount > 0
        implicitHeight: 72
        Accessible.role: Accessible.Chart
        Accessible.name: view.summary.barsCaption

        // Room above the tallest bar for the marks.
        readonly property real markBand: 14
        readonly property real barWidth: width / Math.max(1, view.barCount)
        // Read from the summary once, not once a bar.
        readonly property var bars: view.summary.bars
        readonly property int tallest: Math.max(1, view.summary.tallestBar)
        readonly property var busiest: view.summary.busiestBars

        function barAt(x) {
            return Math.max(0, Math.min(view.barCount - 1, Math.floor(x / barWidth)))
        }
        function barTop(index) {
            const count = bars[index]
            return height - (count > 0 ? Math.max(2, (height - markBand) * count / tallest) : 0)
        }

        // The bar under the pointer: its band and its tooltip.
        Item {
            id: hoverAnchor
            x: pointer.bar * chart.barWidth
            width: chart.barWidth
            height: chart.height

            // Under the bars, so a hover costs no repaint of them.
            Rectangle {
                anchors.fill: parent
                visible: pointer.bar >= 0
                color: Theme.withAlpha(Theme.onSurface, 0.08)
            }
            // Above the chart: below it lies the caption.
            AppToolTip {
                objectName: "barToolTip"
                y: -implicitHeight - 4
                visible: pointer.bar >= 0 && pointer.containsMouse
                text: view.summary.barText(pointer.bar)
            }
        }

        Canvas {
            id: canvas
            anchors.fill: parent

            readonly property color barColor: Theme.withAlpha(Theme.primary, 0.5)
            readonly property color busyColor: Theme.primary
            readonly property color baseColor: Theme.outlineVariant

            onBarColorChanged: requestPaint()
            onBusyColorChanged: requestPaint()
            onBaseColorChanged: requestPaint()
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            Connections {
                target: chart
                function onBarsChanged() { canvas.requestPaint() }
            }

            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const bars = chart.bars
                const busiest = view.summary.busiestBars
                const step = chart.barWidth
                // Bars a few pixels wide keep a gap; thinner ones touch, or they would vanish.
                const gap = step >= 4 ? 1 : 0
                for (let i = 0; i < bars.length; ++i) {
                    if (bars[i] === 0)
                        continue
                    const top = chart.barTop(i)
                    ctx.fillStyle = busiest.indexOf(i) >= 0 ? busyColor : barColor
                    ctx.fillRect(i * step, top, Math.max(1, step - gap), height - top)
                }
                ctx.fillStyle = baseColor
                ctx.fillRect(0, height - 1, width, 1)
            }
        }

        // The bar under the pointer, or -1.
        MouseArea {
            id: pointer
            objectName: "chartPointer"
            property int bar: -1
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: view.canOpen ? Qt.PointingHandCursor : Qt.ArrowCursor
            onPositionChanged: mouse => bar = chart.barAt(mouse.x)
            onExited: bar = -1
            onClicked: mouse => {
                if (view.canOpen)
                    view.momentChosen(view.summary.barMoment(chart.barAt(mouse.x)))
            }
        }

        // The busiest bars carry marks that the keyboard reaches, in the order of time.
        Repeater {
            model: view.summary.busiestBarsInTime
            delegate: T.AbstractButton {
                id: mark
                required property int modelData
                required property int index
                objectName: "busiestMark" + index
                readonly property string label: view.summary.barText(modelData)
                width: 20
                height: 20
                x: (modelData + 0.5) * chart.barWidth - width / 2
                y: chart.barTop(modelData) - height + 4
                // The busiest lies on top where marks overlap.
                z: 10 - chart.busiest.indexOf(modelData)
                enabled: view.canOpen
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: label
                onClicked: view.momentChosen(view.summary.barMoment(modelData))
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()

                contentItem: Item {}
                background: Item {
                    StateLayer {
                        anchors.fill: parent
                        radius: width / 2
                        color: Theme.primary
                        hovered: mark.hovered
                        focused: mark.visualFocus
                        pressed: mark.down
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: mark.visualFocus ? 12 : 8
                        height: width
                        radius: width / 2
                        color: Theme.primary
                        border.width: 2
                        border.color: mark.visualFocus ? Theme.onPrimary : Theme.cardColor
                    }
                }

                // Above the chart, where a bar's own tooltip shows, so that it hides no bar and not the caption.
                AppToolTip {
                    objectName: "markToolTip"
                    y: -mark.y - implicitHeight - 4
                    text: mark.label
                    visible: mark.hovered || mark.visualFocus
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: chart.visible
        spacing: 8
        Label {
            objectName: "barsStartText"
            text: view.summary.barsStartText
            font: Theme.labelSmall
            color: Theme.muted
        }
        Label {
            objectName: "barsCaption"
            Layout.fillWidth: true
            text: view.summary.barsCaption
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font: Theme.labelSmall
            color: Theme.muted
        }
        Label {
            objectName: "barsEndText"
            text: view.summary.barsEndText
            font: Theme.labelSmall
            color: Theme.muted
        }
    }
}
