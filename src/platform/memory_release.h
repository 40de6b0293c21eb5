#pragma once

#include <QObject>
#include <QTimer>

// Gives back what a burst of deletions freed, such as the cards of a cleared queue. The windows first drop
// the graphics data they keep for items that are gone, then the heap hands its free pages to the system:
// glibc keeps them otherwise for as long as the process runs.
class MemoryRelease : public QObject
{
    Q_OBJECT

public:
    explicit MemoryRelease(QObject *parent = nullptr);

    // Once the deletions posted by now have run; calls in the meantime make one release.
    void schedule();

private:
    QTimer m_windows;
    QTimer m_heap;
};
