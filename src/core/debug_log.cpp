#include "debug_log.h"

#include <QDebug>

void debugLog(const QString &line)
{
    // Through Qt's message handler, so tests can expect the line and main can route it to stdout.
    qDebug().noquote() << line;
}
