#include "chat_files.h"

#include "services/chat_converter.h"
#include "services/ytdlp_output.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

QString stemOf(const QString &rawPath)
{
    if (YtDlpOutput::isLiveChatFile(rawPath))
        return rawPath.chopped(YtDlpOutput::liveChatSuffix.size());
    const qsizetype dot = rawPath.lastIndexOf(u'.');
    const qsizetype slash = std::max(rawPath.lastIndexOf(u'/'), rawPath.lastIndexOf(u'\\'));
    return dot > slash + 1 ? rawPath.left(dot) : rawPath;
}

QString nameOf(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

// The video details that yt-dlp writes with --write-info-json; an empty object when there are none.
QJsonObject videoDetails(const QString &infoPath)
{
    QFile file(infoPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

std::optional<QString> ChatFiles::videoIdOf(const QString &rawPath)
{
    const QString stem = nameOf(stemOf(rawPath));
    if (!stem.endsWith(u']'))
        return std::nullopt;
    const qsizetype open = stem.lastIndexOf(u" ["_s);
    if (open < 0)
        return std::nullopt;
    const QString id = stem.mid(open + 2, stem.size() - open - 3);
    const bool plain = !id.isEmpty() && std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'-';
    });
    return plain ? std::optional<QString>(id) : std::nullopt;
}

QString ChatFiles::titleOf(const QString &rawPath)
{
    const QString stem = nameOf(stemOf(rawPath));
    const qsizetype open = stem.lastIndexOf(u" ["_s);
    return videoIdOf(rawPath) && open > 0 ? stem.left(open) : stem;
}

QString ChatFiles::infoPathOf(const QString &rawPath)
{
    return stemOf(rawPath) + u".info.json"_s;
}

NewChat ChatFiles::describe(const QString &rawPath, const ChatSummary &summary, QStringList files,
                            const QDateTime &savedAt)
{
    NewChat chat;
    const std::optional<QString> videoId = videoIdOf(rawPath);
    chat.videoId = videoId.value_or(QString());
    chat.key = videoId ? *videoId : QFileInfo(rawPath).absoluteFilePath();
    chat.title = titleOf(rawPath);
    chat.savedAt = savedAt;
    chat.authors = summary.authors();
    chat.durationSeconds = summary.lastOffset();

    const QString infoPath = infoPathOf(rawPath);
    const QJsonObject details = videoDetails(infoPath);
    if (!details.isEmpty()) {
        if (!files.contains(infoPath))
            files.append(infoPath);
        const QString title = details.value(u"title"_s).toString();
        if (!title.trimmed().isEmpty())
            chat.title = title;
        chat.channel = details.value(u"channel"_s).toString(details.value(u"uploader"_s).toString());
        if (details.value(u"duration"_s).isDouble())
            chat.durationSeconds = qint64(details.value(u"duration"_s).toDouble());
    }
    chat.files = files;
    return chat;
}

ChatFiles::Read ChatFiles::read(const QString &rawPath, const std::atomic<bool> *stop)
{
    Read read;
    read.messages.reserveFor(QFileInfo(rawPath).size());
    // A folder being added may hold anything under a chat's name: refuse what is not a file, not wait in it.
    ReadRules rules;
    rules.regularFileOnly = true;
    const ChatSummary summary = ChatConverter::summariseNow(rawPath, stop, rules, nullptr, &read.messages);
    QStringList files{rawPath};
    for (const ChatFormat::Value format : {ChatFormat::Csv, ChatFormat::ReadableText}) {
        const QString output = ChatConverter::outputPath(format, rawPath);
        if (QFileInfo::exists(output))
            files.append(output);
    }
    read.chat = describe(rawPath, summary, files, QFileInfo(rawPath).lastModified());
    return read;
}

QStringList ChatFiles::rawChatsUnder(const QString &folder, const std::atomic<bool> *stop)
{
    QStringList found;
    QDirIterator files(folder, {u"*"_s + YtDlpOutput::liveChatSuffix.toString()}, QDir::Files | QDir::Readable,
                       QDirIterator::Subdirectories);
    while (files.hasNext() && !(stop && stop->load())) {
        const QString file = files.next();
        if (YtDlpOutput::isLiveChatFile(file))
            found.append(file);
    }
    found.sort();
    return found;
}
