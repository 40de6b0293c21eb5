#include "ytdlp_update.h"

#include "core/output_lines.h"
#include "services/ytdlp_output.h"

#include <QCoroProcess>
#include <QPointer>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

const QString newerCopy = u"download the latest yt-dlp from github.com/yt-dlp/yt-dlp and choose it under "
                          u"“Custom yt-dlp” below."_s;

YtDlpUpdate::Outcome outcomeOf(YtDlpOutput::UpdateOutcome outcome)
{
    switch (outcome) {
    case YtDlpOutput::UpdateOutcome::Updated:
        return YtDlpUpdate::Updated;
    case YtDlpOutput::UpdateOutcome::UpToDate:
        return YtDlpUpdate::UpToDate;
    case YtDlpOutput::UpdateOutcome::CannotUpdateItself:
        return YtDlpUpdate::CannotUpdateItself;
    case YtDlpOutput::UpdateOutcome::NoNetwork:
        return YtDlpUpdate::NoNetwork;
    case YtDlpOutput::UpdateOutcome::Failed:
        break;
    }
    return YtDlpUpdate::Failed;
}

QString messageFor(YtDlpUpdate::Outcome outcome, const YtDlpOutput::UpdateAnswer &answer, bool builtIn,
                   int exitCode)
{
    switch (outcome) {
    case YtDlpUpdate::Updated:
        return answer.version.isEmpty() ? u"yt-dlp is updated."_s
                                        : u"Updated yt-dlp to version "_s + answer.version + u'.';
    case YtDlpUpdate::UpToDate:
        return u"yt-dlp is already up to date."_s;
    case YtDlpUpdate::CannotUpdateItself:
        if (builtIn)
            return u"The built-in copy of yt-dlp cannot update itself. To use a newer one, "_s + newerCopy;
        return u"This copy of yt-dlp was installed by a package manager or pip, so it cannot update itself. Update "
               u"it with the tool that installed it, or "_s
            + newerCopy;
    case YtDlpUpdate::NoNetwork:
        return u"Could not reach the internet to look for a newer yt-dlp. Check your connection and try again."_s;
    case YtDlpUpdate::None:
    case YtDlpUpdate::Failed:
        break;
    }
    if (!answer.error.isEmpty())
        return u"yt-dlp could not update itself: "_s + answer.error;
    return u"yt-dlp could not update itself (exit code "_s + QString::number(exitCode) + u"). Its output is below."_s;
}

} // namespace

void YtDlpUpdate::start(const YtDlpResolution &resolution)
{
    if (!m_locator || m_running || !resolution.path())
        return;
    m_running = true;
    m_outcome = None;
    m_message.clear();
    m_lines.clear();
    Q_EMIT changed();
    run(resolution);
}

void YtDlpUpdate::clear()
{
    if (m_running || (m_outcome == None && m_lines.isEmpty()))
        return;
    m_outcome = None;
    m_message.clear();
    m_lines.clear();
    Q_EMIT changed();
}

QCoro::Task<> YtDlpUpdate::run(YtDlpResolution resolution)
{
    const QPointer<YtDlpUpdate> self(this);
    ChildProcesses &processes = m_locator->processes();
    QProcess process;
    QStringList lines;
    // Lines are shown as they arrive.
    ProcessOutputLines reader(process, [&lines, &self](const QStringList &newLines) {
        lines.append(newLines);
        if (self && !newLines.isEmpty()) {
            self->m_lines.append(newLines);
            Q_EMIT self->changed();
        }
    });
    // yt-dlp.exe writes to a pipe in the ANSI code page, which may lack the letters of a path it names.
    const QStringList arguments{u"-U"_s, u"--encoding"_s, u"utf-8"_s};
    const ProcessStart started = co_await processes.start(process, *resolution.path(), arguments);
    if (!started.started) {
        if (self)
            finish(Failed, u"Could not run yt-dlp:\n"_s + started.error);
        co_return;
    }
    co_await qCoro(process).waitForFinished(-1);
    reader.finish();
    if (!self)
        co_return;

    const YtDlpOutput::UpdateAnswer answer = YtDlpOutput::readUpdate(lines);
    Outcome outcome = outcomeOf(answer.outcome);
    const bool builtIn = resolution.source() == YtDlpSource::Bundled;
    // Debian's build asks the site for the newest version before it refuses, so offline it can only say that.
    if (outcome == NoNetwork && builtIn && !YtDlpLocator::builtInUpdatesItself())
        outcome = CannotUpdateItself;
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finish(outcome, messageFor(outcome, answer, builtIn, exitCode));
}

void YtDlpUpdate::finish(Outcome outcome, const QString &message)
{
    m_running = false;
    m_outcome = outcome;
    m_message = message;
    Q_EMIT changed();
    Q_EMIT finished();
}
