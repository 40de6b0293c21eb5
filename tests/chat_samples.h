#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// The chat files the tests read: the repository's own fixture, always there, and the real yt-dlp files
// that CI keeps beside the repository in ../shared/realdata. A clone on its own has none of the latter,
// and the tests that compare against them skip.
namespace ChatSamples {

inline QString fixture(const QString &name)
{
    return QStringLiteral(QUILLORY_TESTS_DIR "/fixtures/chat/") + name;
}

inline QString realDataDir()
{
    return QStringLiteral(QUILLORY_SHARED_DIR "/realdata");
}

inline bool haveRealData()
{
    return QFileInfo(realDataDir()).isDir();
}

// The real yt-dlp live-chat files, and those derived in yt-dlp's format from the site's own replies.
inline QStringList realFiles()
{
    QStringList files;
    for (const char *folder : {"ytdlp_live_chat_files", "derived_ytdlp_format"}) {
        const QDir dir(realDataDir() + u'/' + QLatin1String(folder));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    return files;
}

// What a test says when it skips for want of them.
inline constexpr char noRealData[] = "needs the real yt-dlp files of ../shared/realdata, which are not beside this checkout";

} // namespace ChatSamples
