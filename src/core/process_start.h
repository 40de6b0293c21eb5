#pragma once

#include <QCoroTask>
#include <QProcess>
#include <QStringList>

// Starts program with its standard input closed and resolves to whether it started. Unlike
// qCoro(process).start(), it also resolves when the start fails (a file that is not executable),
// instead of waiting for a "started" signal that never comes.
QCoro::Task<bool> startProcess(QProcess &process, const QString &program, const QStringList &arguments);
