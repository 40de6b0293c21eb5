import QtQuick
import Quillory

// When a busy indicator shows the next step of its motion, and how far that motion has come: at every
// frame where a graphics card draws; where the processor draws, on the ticks of FramePace's one timer,
// so that every indicator changes in the same frames and no animation makes Qt Quick draw the window
// at every tick. Never while the indicator is outside the window, so that it alone redraws nothing.
//   item      the indicator
//   running   whether it moves
//   step(elapsed)   ms since it started to move
Item {
    id: ticker

    required property Item item
    property bool running: true
    readonly property bool paced: FramePace.indicatorInterval > 0
    property double startedAt: Date.now()

    signal step(real elapsed)

    function inWindow() {
        const window = item.Window.window
        if (!window)
            return false
        const corner = item.mapToItem(null, 0, 0)
        return corner.x < window.width && corner.y < window.height
               && corner.x + item.width > 0 && corner.y + item.height > 0
    }
    function advance() {
        if (inWindow())
            step(Date.now() - startedAt)
    }
    function followPace() {
        FramePace.follow(ticker, running && paced)
    }

    onRunningChanged: {
        if (running)
            startedAt = Date.now()
        followPace()
    }
    onPacedChanged: followPace()
    Component.onCompleted: followPace()

    FrameAnimation {
        running: ticker.running && !ticker.paced
        onTriggered: ticker.advance()
    }
    Connections {
        target: FramePace
        enabled: ticker.running && ticker.paced
        function onIndicatorTick() { ticker.advance() }
    }
}
