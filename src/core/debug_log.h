#pragma once

#include <QString>

// One line per event on standard output; there is no log file and no level.
void debugLog(const QString &line);
