#pragma once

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

public:
    YtDlpResolution() = default;
    YtDlpResolution(const QString &path, YtDlpSource::Value source);
    static YtDlpResolution notFound() { return {}; }

    std::optional<QString> path() const { return m_path; }
    QString pathOrEmpty() const { return m_path.value_or(QString()); }
    YtDlpSource::Value source() const { return m_source; }

private:
    std::optional<QString> m_path;
    YtDlpSource::Value m_source = YtDlpSource::Missing;
};

// Decides which yt-dlp executable runs: the user's chosen copy, then the built-in copy (extracted
// from the resources on first use), then the first one on the search path. Pages ask through YtDlpCheck.
class YtDlpLocator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")

public:
    // assetPath is the resource holding the built-in copy; tests point it elsewhere.
    explicit YtDlpLocator(const QString &assetPath = defaultAssetPath(), QObject *parent = nullptr);

    static QString defaultAssetPath();
    // File name of the extracted copy in the application-support "bin" folder.
    static QString executableName();

    QCoro::Task<YtDlpResolution> resolve(QString customPath);
    // The trimmed output of "--version" when it exits with 0.
    QCoro::Task<std::optional<QString>> version(QString exePath);

Q_SIGNALS:
    void extractionFinished();

private:
    QCoro::Task<std::optional<QString>> ensureBundledExtracted();

    QString m_assetPath;
    std::optional<QString> m_extractedPath;
    bool m_extracting = false;
};
