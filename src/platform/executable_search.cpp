#include "executable_search.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include "core/process_start.h"

#include <QCoroProcess>
#include <QProcess>
#endif

using namespace Qt::StringLiterals;

std::optional<QString> programRefusal(const QString &path, ProgramRules rules)
{
    if (rules == ProgramRules::Unix || path.endsWith(u".exe"_s, Qt::CaseInsensitive))
        return std::nullopt;
    return u"The chosen yt-dlp is not a program (.exe), so the app does not use it: Windows would run it "
           u"through cmd.exe, which breaks links at every \"&\". Choose yt-dlp.exe instead."_s;
}

std::optional<QString> firstAcceptedProgram(const QString &searchOutput, ProgramRules rules)
{
    static const QRegularExpression lineEnd(u"\r?\n"_s);
    for (const QString &line : searchOutput.split(lineEnd)) {
        const QString path = line.trimmed();
        if (!path.isEmpty() && !programRefusal(path, rules))
            return path;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> findExecutableOnPath(QString name)
{
#ifdef Q_OS_WIN
    QProcess process;
    // "$PATH:" keeps where to the PATH: by default it looks in the working folder first, where anyone
    // could have left a yt-dlp.exe.
    const QStringList arguments{u"$PATH:"_s + name};
    if (!co_await startProcess(process, u"where"_s, arguments))
        co_return std::nullopt;
    co_await qCoro(process).waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    const std::optional<QString> first = firstAcceptedProgram(QString::fromLocal8Bit(process.readAllStandardOutput()));
    if (first && QFileInfo(*first).isFile())
        co_return first;
    co_return std::nullopt;
#else
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty() && QFileInfo(found).isFile())
        co_return found;
    co_return std::nullopt;
#endif
}
