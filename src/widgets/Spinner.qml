import QtQuick
import Quillory

// A circular progress indicator without a value: an arc that grows, shrinks and turns.
//   size          width and height (36)
//   strokeWidth   the arc's thickness (4)
//   color         the arc's colour (primary)
//   running       whether it turns (true)
Item {
    id: root

    property real size: 36
    property real strokeWidth: 4
    property color color: Theme.primary
    property bool running: true

    // Where the motion is. Four grow-and-shrink cycles of 270 degrees each (1333 ms apiece) make three
    // whole turns, so the loop is seamless; the whole arc also turns once in two seconds.
    property real phase
    property real turn

    implicitWidth: size
    implicitHeight: size

    IndicatorTicker {
        item: root
        running: root.running && root.visible
        onStep: elapsed => {
            root.phase = elapsed / 1333 % 4
            root.turn = elapsed / 2000 * 360 % 360
            canvas.requestPaint()
        }
    }

    Canvas {
        id: canvas

        anchors.fill: parent
        antialiasing: true
        onWidthChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const cycle = Math.floor(root.phase)
            const t = root.phase - cycle
            const ease = x => x < 0.5 ? 2 * x * x : 1 - Math.pow(-2 * x + 2, 2) / 2
            const head = ease(Math.min(1, t * 2)) * 270
            const tail = ease(Math.max(0, t * 2 - 1)) * 270
            const start = (cycle * 270 + tail + root.turn - 90) * Math.PI / 180
            const end = (cycle * 270 + head + root.turn + 10 - 90) * Math.PI / 180
            const radius = (Math.min(width, height) - root.strokeWidth) / 2
            ctx.lineWidth = root.strokeWidth
            ctx.strokeStyle = root.color
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, radius, start, end, false)
            ctx.stroke()
        }
    }

    Connections {
        target: root
        function onColorChanged() { canvas.requestPaint() }
        function onStrokeWidthChanged() { canvas.requestPaint() }
    }
}
