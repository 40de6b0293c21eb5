import QtQuick
import QtTest
import Quillory
import QuilloryTest

// The spinner and the bar: where the curves put the bar's segments, and how both indicators step,
// every frame with a graphics card and on the shared timer's ticks where the processor draws.
TestCase {
    id: testCase
    name: "BusyIndicators"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: spinnerComponent
        Spinner {}
    }
    Component {
        id: barComponent
        LinearProgress { width: 200 }
    }
    SignalSpy {
        id: ticks
        target: FramePace
        signalName: "indicatorTick"
    }

    function cleanup() {
        SoftwareDrawing.set(FramePace, false)
        ticks.clear()
    }

    // Each end moves from 0 to 1 along its curve; the quarter-way values are QEasingCurve's
    // BezierSpline at a progress of 0.25.
    function test_barCurves_data() {
        return [
            { tag: "head1 starts", elapsed: 0, end: "head1", expected: 0 },
            { tag: "head1 a quarter", elapsed: 187.5, end: "head1", expected: 0.197592 },
            { tag: "head1 ends", elapsed: 750, end: "head1", expected: 1 },
            { tag: "tail1 waits", elapsed: 333, end: "tail1", expected: 0 },
            { tag: "tail1 a quarter", elapsed: 520.5, end: "tail1", expected: 0.098683 },
            { tag: "tail1 ends", elapsed: 1083, end: "tail1", expected: 1 },
            { tag: "head2 waits", elapsed: 1000, end: "head2", expected: 0 },
            { tag: "head2 a quarter", elapsed: 1141.75, end: "head2", expected: 0.350534 },
            { tag: "head2 ends", elapsed: 1567, end: "head2", expected: 1 },
            { tag: "tail2 waits", elapsed: 1267, end: "tail2", expected: 0 },
            { tag: "tail2 a quarter", elapsed: 1400.25, end: "tail2", expected: 0.374212 },
            { tag: "tail2 ends", elapsed: 1799.9, end: "tail2", expected: 1 },
            { tag: "the next cycle starts over", elapsed: 1800 + 187.5, end: "head1", expected: 0.197592 },
            { tag: "the next cycle resets", elapsed: 1800, end: "tail2", expected: 0 }
        ]
    }
    function test_barCurves(data) {
        const bar = createTemporaryObject(barComponent, testCase, { running: false })
        bar.moveTo(data.elapsed)
        fuzzyCompare(bar[data.end], data.expected, 0.001, data.tag)
    }

    function test_barSegmentsFollowTheirEnds() {
        const bar = createTemporaryObject(barComponent, testCase, { running: false })
        bar.moveTo(600)
        const segment = findChild(bar, "segment1")
        fuzzyCompare(segment.x, bar.tail1 * 200, 0.01)
        fuzzyCompare(segment.width, (bar.head1 - bar.tail1) * 200, 0.01)
        verify(segment.width > 0)
    }

    function test_pacedIndicatorsStepOnTicksUntilStopped() {
        SoftwareDrawing.set(FramePace, true)
        const spinner = createTemporaryObject(spinnerComponent, testCase)
        const bar = createTemporaryObject(barComponent, testCase, { y: 100 })
        const outside = createTemporaryObject(spinnerComponent, testCase, { x: -200 })

        tryVerify(() => spinner.phase > 0 && bar.head1 > 0)
        verify(ticks.count > 0)
        compare(outside.phase, 0, "an indicator outside the window draws nothing")

        spinner.running = false
        bar.running = false
        outside.running = false
        const phase = spinner.phase
        const head = bar.head1
        wait(2 * FramePace.indicatorInterval)
        ticks.clear()
        wait(3 * FramePace.indicatorInterval)
        compare(ticks.count, 0, "no timer runs without a running indicator")
        compare(spinner.phase, phase)
        compare(bar.head1, head)

        spinner.running = true
        tryVerify(() => ticks.count > 0)
    }

    function test_indicatorsStepEveryFrameWithAGraphicsCard() {
        const spinner = createTemporaryObject(spinnerComponent, testCase)
        compare(FramePace.indicatorInterval, 0)
        tryVerify(() => spinner.phase > 0)
        compare(ticks.count, 0)
    }
}
