#include "ytdlp_check.h"

#include "services/ytdlp_copy.h"
#include "services/ytdlp_version.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

const QString cannotRunNote = u"This file cannot be run as yt-dlp: it did not start, or did not answer --version as "
                              u"yt-dlp does."_s;

} // namespace

void YtDlpCheck::check(const QString &customPath)
{
    if (!m_locator)
        return;
    m_checking = true;
    m_version.clear();
    m_age.clear();
    m_isOld = false;
    Q_EMIT changed();
    run(customPath, ++m_generation);
}

QCoro::Task<> YtDlpCheck::run(QString customPath, quint64 generation)
{
    const QPointer<YtDlpCheck> self(this);
    YtDlpLocator *locator = m_locator;
    YtDlpResolution resolution = co_await locator->resolve(customPath);
    if (!self || generation != m_generation)
        co_return; // its owner is gone, or a newer check has taken over

    std::optional<QString> version;
    bool canUpdate = false;
    QString updateNote;
    if (const auto path = resolution.path()) {
        version = co_await locator->version(*path);
        if (!self || generation != m_generation)
            co_return;
        // The user's own file shows green only when it really runs as yt-dlp.
        if (resolution.source() == YtDlpSource::UserConfigured
            && !(version && YtDlpResolution::looksLikeYtDlpVersion(*version))) {
            resolution = YtDlpResolution(*path, YtDlpSource::UserConfigured, cannotRunNote, true);
            version.reset();
        }
        canUpdate = resolution.source() == YtDlpSource::Bundled;
        // A file that does not run as yt-dlp has nothing to update.
        if (!canUpdate && !resolution.customPathFailed()) {
            const YtDlpCopy::Kind kind = co_await QtConcurrent::run(YtDlpCopy::kindOf, *path);
            if (!self || generation != m_generation)
                co_return;
            updateNote = YtDlpCopy::updateNote(kind);
            canUpdate = updateNote.isEmpty();
        }
    }
    m_resolution = resolution;
    m_version = version.value_or(QString());
    const auto age = YtDlpVersion::ageOf(m_version, QDate::currentDate());
    m_age = age ? age->text : QString();
    m_isOld = age && age->isOld;
    m_canUpdate = canUpdate;
    m_updateNote = updateNote;
    m_checking = false;
    Q_EMIT changed();
    Q_EMIT finished();
}
