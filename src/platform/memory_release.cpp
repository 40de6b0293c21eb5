#include "memory_release.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Long enough for the deferred deletions of a cleared queue, and then for the render thread to drop its data.
constexpr int windowsDelayMs = 1000;
constexpr int heapDelayMs = 500;

} // namespace

MemoryRelease::MemoryRelease(QObject *parent)
    : QObject(parent)
{
    m_windows.setSingleShot(true);
    m_windows.setInterval(windowsDelayMs);
    m_heap.setSingleShot(true);
    m_heap.setInterval(heapDelayMs);
    connect(&m_windows, &QTimer::timeout, this, [this] {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (auto *quickWindow = qobject_cast<QQuickWindow *>(window))
                quickWindow->releaseResources();
        }
        m_heap.start();
    });
#if defined(__GLIBC__)
    connect(&m_heap, &QTimer::timeout, this, [] { malloc_trim(0); });
#endif
}

void MemoryRelease::schedule()
{
    m_heap.stop();
    m_windows.start();
}
