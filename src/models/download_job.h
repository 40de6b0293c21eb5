#pragma once

#include "chat_options.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace JobStatus {
Q_NAMESPACE
QML_ELEMENT
// Cards rely on the order: every status after Done is a finished failure.
enum Value { Queued, Running, Done, Failed, Cancelled };
Q_ENUM_NS(Value)
} // namespace JobStatus

// One entry of the download queue. Only the download service changes it; screens read it.
class DownloadJob : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Jobs are created by the download service")
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(ChatOptions options READ options CONSTANT)
    Q_PROPERTY(JobStatus::Value status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    // Both log properties notify at most once per frame, however fast lines come in.
    Q_PROPERTY(QStringList log READ log NOTIFY logChanged)
    Q_PROPERTY(QString logText READ logText NOTIFY logChanged)
    Q_PROPERTY(QString title READ titleOrEmpty NOTIFY titleChanged)
    Q_PROPERTY(bool hasTitle READ hasTitle NOTIFY titleChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY titleChanged)
    Q_PROPERTY(QStringList outputFiles READ outputFiles NOTIFY outputFilesChanged)
    Q_PROPERTY(QString errorText READ errorTextOrEmpty NOTIFY errorTextChanged)
    Q_PROPERTY(bool hasErrorText READ hasErrorText NOTIFY errorTextChanged)

public:
    static constexpr int logLimit = 2000;

    DownloadJob(const QString &id, const QString &url, const ChatOptions &options, QObject *parent = nullptr);

    QString id() const { return m_id; }
    QString url() const { return m_url; }
    ChatOptions options() const { return m_options; }
    JobStatus::Value status() const { return m_status; }
    QString statusText() const { return m_statusText; }
    QStringList log() const { return m_log; }
    // The log lines joined with line feeds.
    QString logText() const { return m_log.join(u'\n'); }
    std::optional<QString> title() const { return m_title; }
    QString titleOrEmpty() const { return m_title.value_or(QString()); }
    bool hasTitle() const { return m_title.has_value(); }
    QStringList outputFiles() const { return m_outputFiles; }
    std::optional<QString> errorText() const { return m_errorText; }
    QString errorTextOrEmpty() const { return m_errorText.value_or(QString()); }
    bool hasErrorText() const { return m_errorText.has_value(); }

    // The title when it says something, else the link.
    QString displayName() const;

    void setStatus(JobStatus::Value status);
    void setStatusText(const QString &text);
    void setTitle(const QString &title);
    void setErrorText(const QString &text);
    void setOutputFiles(const QStringList &files);
    void appendOutputFile(const QString &path);
    // Keeps the newest logLimit lines. The log changes at once; logChanged follows within a frame.
    void appendLog(const QString &line);

Q_SIGNALS:
    void statusChanged();
    void statusTextChanged();
    void logChanged();
    void titleChanged();
    void outputFilesChanged();
    void errorTextChanged();

private:
    const QString m_id;
    const QString m_url;
    const ChatOptions m_options;
    JobStatus::Value m_status = JobStatus::Queued;
    QString m_statusText = QStringLiteral("Waiting to start");
    QStringList m_log;
    std::optional<QString> m_title;
    QStringList m_outputFiles;
    std::optional<QString> m_errorText;
    QTimer m_logNotifier;
};
