#pragma once

#include <QFileInfo>
#include <QString>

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

// What a test says when it skips for want of them.
inline constexpr char noRealData[] = "needs the real yt-dlp files of ../shared/realdata, which are not beside this checkout";

} // namespace ChatSamples
