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

    implicitWidth: 200
    implicitHeight: 4
    color: Theme.progressTrack
    clip: true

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

    ParallelAnimation {
        running: root.running && root.visible
        loops: Animation.Infinite

        SequentialAnimation {
            NumberAnimation {
                target: root; property: "head1"; from: 0; to: 1; duration: 750
                easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.0, 0.8, 1.0, 1, 1]
            }
            PauseAnimation { duration: 1050 }
        }
        SequentialAnimation {
            PropertyAction { target: root; property: "tail1"; value: 0 }
            PauseAnimation { duration: 333 }
            NumberAnimation {
                target: root; property: "tail1"; from: 0; to: 1; duration: 750
                easing.type: Easing.BezierSpline; easing.bezierCurve: [0.4, 0.0, 1.0, 1.0, 1, 1]
            }
            PauseAnimation { duration: 717 }
        }
        SequentialAnimation {
            PropertyAction { target: root; property: "head2"; value: 0 }
            PauseAnimation { duration: 1000 }
            NumberAnimation {
                target: root; property: "head2"; from: 0; to: 1; duration: 567
                easing.type: Easing.BezierSpline; easing.bezierCurve: [0.0, 0.0, 0.65, 1.0, 1, 1]
            }
            PauseAnimation { duration: 233 }
        }
        SequentialAnimation {
            PropertyAction { target: root; property: "tail2"; value: 0 }
            PauseAnimation { duration: 1267 }
            NumberAnimation {
                target: root; property: "tail2"; from: 0; to: 1; duration: 533
                easing.type: Easing.BezierSpline; easing.bezierCurve: [0.10, 0.0, 0.45, 1.0, 1, 1]
            }
        }
    }
}
