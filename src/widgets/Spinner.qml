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

    implicitWidth: size
    implicitHeight: size

    Canvas {
        id: canvas

        // Four grow-and-shrink cycles of 270 degrees each make three whole turns, so the loop is seamless.
        property real phase

        anchors.fill: parent
        antialiasing: true
        onPhaseChanged: requestPaint()
        onWidthChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const cycle = Math.floor(phase)
            const t = phase - cycle
            const ease = x => x < 0.5 ? 2 * x * x : 1 - Math.pow(-2 * x + 2, 2) / 2
            const head = ease(Math.min(1, t * 2)) * 270
            const tail = ease(Math.max(0, t * 2 - 1)) * 270
            const start = (cycle * 270 + tail - 90) * Math.PI / 180
            const end = (cycle * 270 + head + 10 - 90) * Math.PI / 180
            const radius = (Math.min(width, height) - root.strokeWidth) / 2
            ctx.lineWidth = root.strokeWidth
            ctx.strokeStyle = root.color
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, radius, start, end, false)
            ctx.stroke()
        }

        NumberAnimation on phase {
            from: 0
            to: 4
            duration: 4 * 1333
            loops: Animation.Infinite
            running: root.running && root.visible
        }
    }

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 2000
        loops: Animation.Infinite
        running: root.running && root.visible
    }

    Connections {
        target: root
        function onColorChanged() { canvas.requestPaint() }
        function onStrokeWidthChanged() { canvas.requestPaint() }
    }
}
