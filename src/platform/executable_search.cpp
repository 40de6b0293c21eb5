#include "executable_search.h"

#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include "core/process_start.h"

#include <QCoroProcess>
#include <QProcess>
#include <QRegularExpression>
#endif

QCoro::Task<std::optional<QString>> findExecutableOnPath(QString name)
{
#ifdef Q_OS_WIN
    QProcess process;
    const QStringList arguments{name};
    if (!co_await startProcess(process, QStringLiteral("where"), arguments))
        co_return std::nullopt;
    co_await qCoro(process).waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    QString first;
    for (const QString &line : output.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        if (!line.trimmed().isEmpty()) {
            first = line.trimmed();
            break;
        }
    }
    if (!first.isEmpty() && QFileInfo(first).isFile())
        co_return first;
    co_return std::nullopt;
#else
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty() && QFileInfo(found).isFile())
        co_return found;
    co_return std::nullopt;
#endif
}
