#pragma once

#include "models/favourite_channel.h"

#include <QCoroQmlTask>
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
    Q_PROPERTY(QString url READ url CONSTANT)

public:
    ChannelStream() = default;
    ChannelStream(const QString &id, const QString &title, bool isLive);

    QString id() const { return m_id; }
    QString title() const { return m_title; }
    bool isLive() const { return m_isLive; }
    QString url() const;

private:
    QString m_id;
    QString m_title;
    bool m_isLive = false;
};

// The answer to a resolution: a channel, or a message ready for display.
class ChannelResolution
{
    Q_GADGET
    QML_VALUE_TYPE(channelResolution)
    Q_PROPERTY(FavouriteChannel channel READ channelOrEmpty CONSTANT)
    Q_PROPERTY(QString error READ errorOrEmpty CONSTANT)
    Q_PROPERTY(bool ok READ ok CONSTANT)

public:
    // Neither channel nor message: only what a QML caller sees when the call itself broke.
    ChannelResolution() = default;
    static ChannelResolution success(const FavouriteChannel &channel);
    static ChannelResolution failure(const QString &error);

    std::optional<FavouriteChannel> channel() const { return m_channel; }
    std::optional<QString> error() const { return m_error; }
    bool ok() const { return m_channel.has_value(); }

    FavouriteChannel channelOrEmpty() const { return m_channel.value_or(FavouriteChannel()); }
    QString errorOrEmpty() const { return m_error.value_or(QString()); }

private:
    std::optional<FavouriteChannel> m_channel;
    std::optional<QString> m_error;
};

// A listing that failed; the message is shown to the user unchanged.
class ChannelListException : public std::exception
{
    Q_GADGET
    QML_VALUE_TYPE(channelListException)
    Q_PROPERTY(QString message READ message CONSTANT)

public:
    ChannelListException() = default;
    explicit ChannelListException(const QString &message);

    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// What listStreamsAsync hands to QML, which cannot catch a C++ exception: the streams, or the
// ChannelListException's message. ok false with an empty error means the call broke in some
// other way; the caller words that failure itself.
class ChannelStreamsResult
{
    Q_GADGET
    QML_VALUE_TYPE(channelStreamsResult)
    Q_PROPERTY(QList<ChannelStream> streams READ streams CONSTANT)
    Q_PROPERTY(QString error READ error CONSTANT)
    Q_PROPERTY(bool ok READ ok CONSTANT)

public:
    ChannelStreamsResult() = default;
    static ChannelStreamsResult success(const QList<ChannelStream> &streams);
    static ChannelStreamsResult failure(const QString &error);

    QList<ChannelStream> streams() const { return m_streams; }
    QString error() const { return m_error; }
    bool ok() const { return m_ok; }

private:
    QList<ChannelStream> m_streams;
    QString m_error;
    bool m_ok = false;
};

// Answers questions about channels by running yt-dlp once per call and reading its output.
// Keeps no state between calls; calls may overlap, each with its own process.
//
// From QML, each *Async operation returns a task; pass a function to its then() to receive the
// answer (a ChannelResolution, or a ChannelStreamsResult). A failure never throws: it comes back
// with ok false and the message in error (empty only when the call broke in an unforeseen way,
// which the caller words itself). The answer can arrive after the caller has left the
// screen, and whatever the function throws then is dropped without a word; so the caller keeps a
// flag outside itself and tests it before touching anything:
//
//     property var liveness: ({ alive: true })
//     Component.onDestruction: liveness.alive = false
//     function add(text) {
//         const liveness = root.liveness
//         AppScope.channels.resolveChannelAsync(text).then(result => {
//             if (!liveness.alive)
//                 return
//             if (result.ok) ... result.channel ... else ... result.error ...
//         })
//     }
//
// An answer that needs no process (blank input) arrives before then() returns.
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

    Q_INVOKABLE QCoro::QmlTask resolveChannelAsync(const QString &input);
    Q_INVOKABLE QCoro::QmlTask resolveChannelFromVideoAsync(const QString &videoUrl);
    Q_INVOKABLE QCoro::QmlTask listStreamsAsync(const FavouriteChannel &channel);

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
