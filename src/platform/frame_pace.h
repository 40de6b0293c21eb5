#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// How often a busy indicator may redraw the window. Qt Quick draws the whole window for every frame,
// and while any animation runs it draws a frame at every tick of the animations, changed or not. A
// graphics card does that in a fraction of a millisecond; where the processor draws (Mesa's llvmpipe,
// Windows' WARP, a virtual machine without a graphics card) one frame of this window costs about 15 ms
// of processor time, taken from the yt-dlp run that the indicator stands for. There the indicators
// run no animation: they step together on the ticks of one timer, 20 times a second.
class FramePace : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The window is drawn by the processor.
    Q_PROPERTY(bool softwareDrawing READ softwareDrawing NOTIFY softwareDrawingChanged)
    // The time in ms between two steps of a busy indicator; 0 for every frame.
    Q_PROPERTY(int indicatorInterval READ indicatorInterval NOTIFY softwareDrawingChanged)

public:
    static constexpr int softwareIndicatorInterval = 50;

    static FramePace *create(QQmlEngine *, QJSEngine *);

    bool softwareDrawing() const { return m_softwareDrawing; }
    int indicatorInterval() const { return m_softwareDrawing ? softwareIndicatorInterval : 0; }

    // Learns who draws the window each time its scene graph starts (call before it is first shown).
    Q_INVOKABLE void watch(QQuickWindow *window);
    // Whether an indicator waits for indicatorTick; the timer runs while one does. An indicator that
    // is destroyed stops waiting.
    Q_INVOKABLE void follow(QObject *indicator, bool following);

    // Whether a renderer that OpenGL names (GL_RENDERER) draws with the processor.
    static bool isSoftwareRenderer(const QString &name);
    // For tests: as if the window were drawn by the processor, or not.
    void setSoftwareDrawing(bool software);

Q_SIGNALS:
    void softwareDrawingChanged();
    // Time for every following indicator to take its next step.
    void indicatorTick();

private:
    FramePace();

    bool m_softwareDrawing = false;
    QSet<QObject *> m_followers;
    QTimer m_ticks;
};
