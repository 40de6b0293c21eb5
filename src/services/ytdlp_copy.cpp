#include "ytdlp_copy.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace YtDlpCopy {

namespace {

// yt-dlp's executables are tens of megabytes; pip's Windows launchers and the like are small.
constexpr qint64 minOneFileExecutable = 5 * 1024 * 1024;
// A zip archive ends with its directory's end record within the last 64 KB.
constexpr qint64 zipTail = 64 * 1024 + 22;

} // namespace

Kind kindOf(const QString &path)
{
    const QFileInfo info(path);
#ifndef Q_OS_WIN
    const QString real = info.canonicalFilePath();
    if ((real.startsWith(u"/usr/"_s) && !real.startsWith(u"/usr/local/"_s)) || real.startsWith(u"/snap/"_s))
        return Kind::SystemPackage;
#endif
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Kind::Unknown;
    const QByteArray head = file.read(4096);
    const qint64 size = file.size();
    file.seek(std::max<qint64>(0, size - zipTail));
    const bool isZip = file.read(zipTail).contains(QByteArray("PK\x05\x06", 4));

    const bool isExecutable = head.startsWith("MZ") || head.startsWith("\x7f" "ELF")
        || head.startsWith("\xcf\xfa\xed\xfe") || head.startsWith("\xca\xfe\xba\xbe");
    if ((head.startsWith("#!") && isZip) || (isExecutable && size >= minOneFileExecutable))
        return Kind::OneFile;
    if (head.contains("yt_dlp") || (isExecutable && isZip))
        return Kind::Pip;
    return Kind::Unknown;
}

QString updateNote(Kind kind)
{
    switch (kind) {
    case Kind::SystemPackage:
        return u"This copy comes from your system's package manager, which updates it along with the rest of the "
               u"system."_s;
    case Kind::Pip:
        return u"This copy was installed with pip; update it with “pip install -U yt-dlp”."_s;
    case Kind::OneFile:
    case Kind::Unknown:
        break;
    }
    return QString();
}

} // namespace YtDlpCopy
