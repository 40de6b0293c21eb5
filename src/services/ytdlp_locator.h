#pragma once

#include "core/child_processes.h"
#include "platform/executable_search.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace YtDlpSource {
Q_NAMESPACE
QML_ELEMENT
enum Value { UserConfigured, Bundled, SystemPath, Missing };
Q_ENUM_NS(Value)
} // namespace YtDlpSource

// Which yt-dlp to run and where it comes from. path is absent exactly when source is Missing.
class YtDlpResolution
{
    Q_GADGET
    QML_VALUE_TYPE(ytDlpResolution)
    Q_PROPERTY(QString path READ pathOrEmpty CONSTANT)
    Q_PROPERTY(YtDlpSource::Value source READ source CONSTANT)
    // Why the copy chosen in Settings was passed over although it exists, in words for the settings page;
    // empty when it is used, or when none is chosen or it does not exist.
    Q_PROPERTY(QString customPathNote READ customPathNote CONSTANT)

public:
    YtDlpResolution() = default;
    YtDlpResolution(const QString &path, YtDlpSource::Value source, const QString &customPathNote = QString());
    static YtDlpResolution notFound(const QString &customPathNote = QString());

    std::optional<QString> path() const { return m_path; }
    QString pathOrEmpty() const { return m_path.value_or(QString()); }
    YtDlpSource::Value source() const { return m_source; }
    QString customPathNote() const { return m_customPathNote; }

private:
    std::optional<QString> m_path;
    YtDlpSource::Value m_source = YtDlpSource::Missing;
    QString m_customPathNote;
};

// Decides which yt-dlp executable runs: the user's chosen copy, then the built-in copy (extracted
// from the resources on first use), then the first one on the search path. Pages ask through YtDlpCheck.
// Every yt-dlp of the app runs through its processes(), which the services sharing it share too.
class YtDlpLocator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")

public:
    // assetPath is the resource holding the built-in copy, and assetVersion its version ("" when unknown); tests
    // point them elsewhere.
    explicit YtDlpLocator(const QString &assetPath = defaultAssetPath(),
                          const QString &assetVersion = builtInVersion(), QObject *parent = nullptr);

    static QString defaultAssetPath();
    // File name of the extracted copy in the application-support "bin" folder.
    static QString executableName();
    // The version of the copy built into this build, "" when the build did not know it.
    static QString builtInVersion();
    // Whether "yt-dlp -U" can replace the built-in copy: Debian's build, built in on Linux, refuses.
    static bool builtInUpdatesItself();

    QCoro::Task<YtDlpResolution> resolve(QString customPath);
    // The trimmed output of "--version" when it exits with 0.
    QCoro::Task<std::optional<QString>> version(QString exePath);

    // Where every yt-dlp of the app is started, stopped and ended at quit.
    ChildProcesses &processes() { return m_processes; }

    // Which files count as programs; the host's unless a test says otherwise.
    void setProgramRules(ProgramRules rules) { m_rules = rules; }

Q_SIGNALS:
    void extractionFinished();

private:
    QCoro::Task<std::optional<QString>> ensureBundledExtracted();

    QString m_assetPath;
    QString m_assetVersion;
    ChildProcesses m_processes;
    ProgramRules m_rules = hostProgramRules;
    std::optional<QString> m_extractedPath;
    bool m_extracting = false;
};
