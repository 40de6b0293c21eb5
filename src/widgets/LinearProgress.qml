import QtQuick
import Quillory

// A thin progress bar without a value: two segments run along the track, with the timing and
// curves of the Material indeterminate linear indicator (1.8 s per cycle).
//   running          whether it moves (true)
//   indicatorColor   the moving segments (primary); the track is the theme's progress track
Rectangle {
    id: root

    property bool running: true
    property color indicatorColor: Theme.primary

    // Where each segment's ends are, as fractions of the width.
    property real head1: 0
    property real tail1: 0
    property real head2: 0
    property real tail2: 0

    // Each end moves once a cycle, from 0 to 1 over [start, start + duration] ms along a cubic Bézier
    // curve through (x1, y1) and (x2, y2), as Easing.BezierSpline would.
    readonly property int cycle: 1800
    readonly property var moves: ({
        head1: { start: 0, duration: 750, curve: [0.2, 0.0, 0.8, 1.0] },
        tail1: { start: 333, duration: 750, curve: [0.4, 0.0, 1.0, 1.0] },
        head2: { start: 1000, duration: 567, curve: [0.0, 0.0, 0.65, 1.0] },
        tail2: { start: 1267, duration: 533, curve: [0.10, 0.0, 0.45, 1.0] }
    })

    function bezier(curve, x) {
        const [x1, y1, x2, y2] = curve
        const at = (a, b, t) => 3 * a * t * (1 - t) * (1 - t) + 3 * b * t * t * (1 - t) + t * t * t
        // The curve's x grows with t: halve the interval until it pins x down.
        let low = 0
        let high = 1
        for (let i = 0; i < 20; ++i) {
            const middle = (low + high) / 2
            if (at(x1, x2, middle) < x)
                low = middle
            else
                high = middle
        }
        return at(y1, y2, (low + high) / 2)
    }
    function position(move, time) {
        const progress = (time - move.start) / move.duration
        return progress <= 0 ? 0 : progress >= 1 ? 1 : bezier(move.curve, progress)
    }
    // Shows the segments as they are the given number of ms after the motion started.
    function moveTo(elapsed) {
        const time = elapsed % root.cycle
        root.head1 = root.position(root.moves.head1, time)
        root.tail1 = root.position(root.moves.tail1, time)
        root.head2 = root.position(root.moves.head2, time)
        root.tail2 = root.position(root.moves.tail2, time)
    }

    implicitWidth: 200
    implicitHeight: 4
    color: Theme.progressTrack
    clip: true

    IndicatorTicker {
        item: root
        running: root.running && root.visible
        onStep: elapsed => root.moveTo(elapsed)
    }

    Rectangle {
        objectName: "segment1"
        x: root.tail1 * root.width
        width: Math.max(0, root.head1 - root.tail1) * root.width
        height: root.height
        color: root.indicatorColor
    }
    Rectangle {
        objectName: "segment2"
        x: root.tail2 * root.width
        width: Math.max(0, root.head2 - root.tail2) * root.width
        height: root.height
        color: root.indicatorColor
    }
}
