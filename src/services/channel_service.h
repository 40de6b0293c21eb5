#pragma once

#include "models/favourite_channel.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <functional>
#include <optional>

class YtDlpLocator;

// One entry of a channel's streams tab.
class ChannelStream
{
    Q_GADGET
    QML_VALUE_TYPE(channelStream)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool isLive READ isLive CONSTANT)
    // Announced but not started: there is no chat to download yet.
    Q_PROPERTY(bool isUpcoming READ isUpcoming CONSTANT)
    Q_PROPERTY(QString url READ url CONSTANT)

public:
    ChannelStream() = default;
    ChannelStream(const QString &id, const QString &title, bool isLive, bool isUpcoming = false);

    QString id() const { return m_id; }
    QString title() const { return m_title; }
    bool isLive() const { return m_isLive; }
    bool isUpcoming() const { return m_isUpcoming; }
    QString url() const;

private:
    QString m_id;
    QString m_title;
    bool m_isLive = false;
    bool m_isUpcoming = false;
};

// The answer to a resolution: a channel, or a message ready for display.
class ChannelResolution
{
public:
    // Neither channel nor message: only a value to be replaced by an answer.
    ChannelResolution() = default;
    static ChannelResolution success(const FavouriteChannel &channel);
    static ChannelResolution failure(const QString &error);

    std::optional<FavouriteChannel> channel() const { return m_channel; }
    std::optional<QString> error() const { return m_error; }

private:
    std::optional<FavouriteChannel> m_channel;
    std::optional<QString> m_error;
};

// A listing that failed; the message is shown to the user unchanged.
class ChannelListException : public std::exception
{
public:
    explicit ChannelListException(const QString &message);

    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Answers questions about channels by running yt-dlp once per call and reading its output.
// Keeps no state between calls; calls may overlap, each with its own process. Pages ask through
// ChannelLookup and StreamListing.
class ChannelService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")

public:
    ChannelService(YtDlpLocator &locator, std::function<QString()> getYtDlpPath, QObject *parent = nullptr);

    // Which channel the typed link, @handle or name stands for. Every failure comes back in the result.
    QCoro::Task<ChannelResolution> resolveChannel(QString input);
    // Which channel published the video. Every failure comes back in the result.
    QCoro::Task<ChannelResolution> resolveChannelFromVideo(QString videoUrl);
    // The channel's latest streams, live ones first. Throws ChannelListException.
    QCoro::Task<QList<ChannelStream>> listStreams(FavouriteChannel channel);

    // The whole output of a listing read as streams, live ones first, in order otherwise.
    static QList<ChannelStream> parseStreamsJsonLines(const QString &output);
    // The streams-tab URL for what the user typed (not blank), on the video site whatever host a
    // link names; a link that cannot be parsed is passed on as typed.
    static QString normaliseToStreamsUrl(const QString &typed);

private:
    QCoro::Task<std::optional<QString>> executable();

    YtDlpLocator &m_locator;
    std::function<QString()> m_getYtDlpPath;
};
