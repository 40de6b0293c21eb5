#pragma once

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

// Raw live-chat files in yt-dlp's replay form, written by the library's tests.
namespace LibraryFixtures {

struct Line
{
    qint64 milliseconds;
    QString author;
    QString text;
    const char *renderer = "liveChatTextMessageRenderer";
};

inline QByteArray replayLine(const Line &line)
{
    const QJsonObject renderer{{QStringLiteral("authorName"), QJsonObject{{QStringLiteral("simpleText"), line.author}}},
                               {QStringLiteral("message"),
                                QJsonObject{{QStringLiteral("runs"),
                                             QJsonArray{QJsonObject{{QStringLiteral("text"), line.text}}}}}}};
    const QJsonObject item{{QString::fromLatin1(line.renderer), renderer}};
    const QJsonObject action{{QStringLiteral("addChatItemAction"), QJsonObject{{QStringLiteral("item"), item}}}};
    const QJsonObject replay{{QStringLiteral("actions"), QJsonArray{action}},
                             {QStringLiteral("videoOffsetTimeMsec"), QString::number(line.milliseconds)}};
    return QJsonDocument(QJsonObject{{QStringLiteral("replayChatItemAction"), replay}}).toJson(QJsonDocument::Compact)
        + '\n';
}

// Writes the lines, and dates the file so that the library's order of chats is known.
inline bool writeChat(const QString &path, const QList<Line> &lines, const QDateTime &written)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const Line &line : lines)
        file.write(replayLine(line));
    // Set while open, and after the last write, which would move it again.
    return file.flush() && file.setFileTime(written, QFileDevice::FileModificationTime);
}

// A chat in Japanese, Chinese and Korean, with a line that looks like SQL and one in English.
inline QList<Line> eastAsianChat()
{
    return {
        {10000, QStringLiteral("@hana"), QStringLiteral("今日は東京で雨が降っています")},
        {20000, QStringLiteral("@li_wei"), QStringLiteral("我们明天见")},
        {30000, QStringLiteral("@minji"), QStringLiteral("안녕하세요 여러분")},
        {40000, QStringLiteral("@ken"), QStringLiteral("ラーメン食べたい")},
        {50000, QStringLiteral("@robert"), QStringLiteral("SQL' OR 1=1; -- \"quoted\"")},
        {55000, QStringLiteral("@hana"), QStringLiteral("see you at the demo")},
        {56000, QStringLiteral("@hana"), QStringLiteral("thanks!"), "liveChatPaidMessageRenderer"},
    };
}

} // namespace LibraryFixtures
