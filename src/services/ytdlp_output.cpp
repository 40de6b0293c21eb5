#include "ytdlp_output.h"

#include "core/video_site.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace YtDlpOutput {

namespace {

constexpr QStringView subtitlesMarker = u"Writing video subtitles to:";
constexpr QStringView infoMarker = u"[info] Writing video metadata as JSON to:";
constexpr QStringView errorMarker = u"ERROR:";

// A path as yt-dlp prints it, with Qt's separators: yt-dlp.exe gives Windows' own ("C:\\Users\\…"), which
// would not match the app's paths of the same files.
QString pathOf(QStringView printed)
{
    return QDir::fromNativeSeparators(printed.trimmed().toString());
}

// The path after the last subtitles marker of the line, or nothing when the line has no marker.
std::optional<QString> subtitlesPath(QStringView line)
{
    const qsizetype marker = line.lastIndexOf(subtitlesMarker);
    if (marker < 0)
        return std::nullopt;
    return pathOf(line.sliced(marker + subtitlesMarker.size()));
}

// "My Stream [abc].live_chat.json" gives "My Stream"; a name without " [" after its first character gives
// nothing.
std::optional<QString> titleOfChatFile(const QString &path)
{
    // Only the name is read: QFileInfo splits the path by the platform's rules and touches no disk here.
    const QString fileName = QFileInfo(path).fileName();
    const qsizetype bracket = fileName.lastIndexOf(u" ["_s);
    if (bracket <= 0)
        return std::nullopt;
    return fileName.left(bracket);
}

bool containsAny(const QString &text, const QStringList &markers)
{
    return std::any_of(markers.cbegin(), markers.cend(), [&text](const QString &marker) { return text.contains(marker); });
}

// The system refused a file's name as too long, or refused to write it: how Python words it on Linux, macOS and
// Windows. The path that follows may hold any word, so these are read before the others.
bool isNameTooLong(const QString &lower)
{
    static const QStringList markers{u"file name too long"_s, u"filename too long"_s,
                                     u"filename or extension is too long"_s, u"[winerror 206]"_s};
    return containsAny(lower, markers);
}

bool isWriteRefused(const QString &lower)
{
    static const QStringList markers{u"permission denied"_s, u"access is denied"_s, u"[winerror 5]"_s,
                                     u"read-only file system"_s};
    return containsAny(lower, markers);
}

QString reasonOf(QStringView detail)
{
    const QString lower = detail.toString().toLower();
    if (isNameTooLong(lower))
        return u"The file name is too long for the download folder. Choose a folder with a shorter path."_s;
    if (isWriteRefused(lower))
        return u"The download folder cannot be written to. Choose another folder, or check that you may save "
               u"files there."_s;
    if (lower.contains(u"private"_s))
        return u"This video is private, so its chat cannot be downloaded."_s;
    if (lower.contains(u"unavailable"_s))
        return u"This video is unavailable."_s;
    if (isNetworkFailure(detail))
        return u"Could not reach YouTube. Check your internet connection."_s;
    // yt-dlp's advice for these speaks of its command line; its own words stay in the log.
    if (suggestsUpdate(detail)) {
        if (lower.contains(u"not a bot"_s))
            return u"YouTube asked yt-dlp to sign in to confirm that it is not a bot."_s;
        return u"yt-dlp could not read this video's page. YouTube may have changed it since this copy of yt-dlp "
               u"was made."_s;
    }
    return detail.toString();
}

Failure failureOf(QStringView detail)
{
    return {detail.toString(), reasonOf(detail), suggestsUpdate(detail)};
}

// Why a copy refuses -U, in the words of yt-dlp's releases since 2021 and of Debian's build ("As yt-dlp has
// been installed via apt, you should use that to update."), which packagers' builds follow.
bool refusesSelfUpdate(const QString &lower)
{
    static const QStringList markers{
        u"installed via"_s, u"installed yt-dlp"_s, u"package manager"_s, u"use that to update"_s,
        u"auto-update is not supported"_s, u"cannot update when running from source"_s,
        u"this executable cannot be updated"_s, u"unofficial build"_s,
    };
    return containsAny(lower, markers);
}

// "stable@2026.10.26 from yt-dlp/yt-dlp", "nightly@2026.10.26.232816 from …", "stable@2026.10.26 build
// 2026.10.26.1" or, before 2023, "version 2021.12.01; Restart yt-dlp to use the new version": the version.
QString updatedVersion(QStringView label)
{
    static const QRegularExpression pattern(
        u"^(?:version\\s+)?(?:[\\w/.-]+@)?([^\\s;,]+)(?:\\s+build\\s+([^\\s;,]+))?"_s);
    const QRegularExpressionMatch match = pattern.match(label.trimmed());
    if (!match.hasMatch())
        return {};
    return match.captured(2).isEmpty() ? match.captured(1) : match.captured(2);
}

} // namespace

bool isNetworkFailure(QStringView detail)
{
    // How Python, urllib3 and OpenSSL word these. Windows words its own errors in the user's language, so its
    // error numbers and Python's names of the errors count too. Only the text after "ERROR:" is looked at.
    static const QStringList markers{
        // The name of the site could not be looked up.
        u"name or service not known"_s, u"temporary failure in name resolution"_s, u"getaddrinfo failed"_s,
        u"nodename nor servname"_s, u"no address associated with hostname"_s, u"failed to resolve"_s,
        u"nameresolutionerror"_s, u"gaierror"_s, u"[errno 11001]"_s, u"[errno 11004]"_s,
        // No connection, or one that broke.
        u"connection refused"_s, u"connectionrefusederror"_s, u"connection reset"_s, u"connectionreseterror"_s,
        u"connection aborted"_s, u"connectionabortederror"_s, u"remote end closed connection"_s,
        u"remotedisconnected"_s, u"network is unreachable"_s, u"no route to host"_s, u"[winerror 10013]"_s,
        u"[winerror 10051]"_s, u"[winerror 10053]"_s, u"[winerror 10054]"_s, u"[winerror 10060]"_s,
        u"[winerror 10061]"_s, u"[winerror 10065]"_s,
        // No answer in time.
        u"timed out"_s, u"timeouterror"_s,
        // The secure connection failed.
        u"[ssl"_s, u"sslerror"_s, u"certificate verify failed"_s, u"eof occurred in violation of protocol"_s,
    };
    return containsAny(detail.toString().toLower(), markers);
}

bool suggestsUpdate(QStringView detail)
{
    // yt-dlp puts two blanks before "yt-dlp -U"; the apostrophe of "you're" is typographic or plain.
    const QString lower = detail.toString().toLower().simplified();
    return lower.contains(u"confirm you are on the latest version"_s)
        || (lower.contains(u"sign in to confirm you"_s) && lower.contains(u"not a bot"_s));
}

UpdateAnswer readUpdate(const QStringList &lines)
{
    constexpr QStringView updatedMarker = u"Updated yt-dlp to ";
    UpdateAnswer answer;
    bool upToDate = false;
    for (const QString &line : lines) {
        if (const qsizetype at = line.indexOf(updatedMarker); at >= 0) {
            answer.outcome = UpdateOutcome::Updated;
            answer.version = updatedVersion(QStringView(line).sliced(at + updatedMarker.size()));
        }
        if (line.contains(u"yt-dlp is up to date"_s))
            upToDate = true;
        if (line.startsWith(errorMarker))
            answer.error = line.sliced(errorMarker.size()).trimmed();
    }
    if (answer.outcome == UpdateOutcome::Updated)
        return answer;
    if (upToDate) {
        answer.outcome = UpdateOutcome::UpToDate;
        return answer;
    }
    const QString lower = answer.error.toLower();
    if (refusesSelfUpdate(lower))
        answer.outcome = UpdateOutcome::CannotUpdateItself;
    // Before 2023.11 yt-dlp left out why it could not fetch the newest version's number; an answer of the site
    // itself names its HTTP error.
    else if (isNetworkFailure(answer.error)
             || (lower.contains(u"unable to obtain version info"_s) && !lower.contains(u"http error"_s)))
        answer.outcome = UpdateOutcome::NoNetwork;
    return answer;
}

bool isLiveChatFile(QStringView path)
{
    return path.endsWith(liveChatSuffix);
}

bool isInfoFile(QStringView path)
{
    return path.endsWith(u".info.json");
}

DownloadLine readDownloadLine(QStringView line)
{
    DownloadLine meaning;
    const std::optional<QString> path = subtitlesPath(line);
    if (path && line.contains(u"[info] Writing video subtitles to:")) {
        meaning.step = Step::DownloadingChat;
        if (!path->isEmpty())
            meaning.chatFile = *path;
    } else if (line.startsWith(u"[youtube]") && line.contains(u"Downloading")) {
        meaning.step = Step::FetchingInfo;
    } else if (line.contains(u"[info]") && line.contains(u".info.json")) {
        meaning.step = Step::WritingMetadata;
        if (const qsizetype marker = line.indexOf(infoMarker); marker >= 0) {
            const QString infoPath = pathOf(line.sliced(marker + infoMarker.size()));
            if (!infoPath.isEmpty())
                meaning.infoFile = infoPath;
        }
    } else if (line.contains(u"Extracting")) {
        meaning.step = Step::ExtractingChat;
    }
    if (path)
        meaning.title = titleOfChatFile(*path);
    if (line.startsWith(errorMarker))
        meaning.failure = failureOf(line.sliced(errorMarker.size()).trimmed());
    return meaning;
}

std::optional<FavouriteChannel> readChannelLine(QStringView line)
{
    // Pieces after the third are ignored, so a "|" inside the name shifts them; they are not trimmed.
    const QList<QStringView> pieces = line.trimmed().split(u'|');
    if (pieces.size() < 3 || pieces.at(1).isEmpty())
        return std::nullopt;
    const QString id = pieces.at(1).toString();
    const QString name = pieces.at(0).isEmpty() ? u"YouTube channel"_s : pieces.at(0).toString();
    const QString url = pieces.at(2).isEmpty() ? VideoSite::channelUrl(id) : pieces.at(2).toString();
    return FavouriteChannel(id, name, url);
}

std::optional<FavouriteChannel> readChannel(QStringView output)
{
    for (const QStringView line : output.tokenize(u'\n')) {
        if (line.contains(u'|'))
            return readChannelLine(line);
    }
    return std::nullopt;
}

std::optional<ListedStream> readListingLine(QStringView line)
{
    if (line.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject entry = document.object();
    const QJsonValue title = entry.value("title"_L1);
    if (!title.isUndefined() && !title.isNull() && !title.isString())
        return std::nullopt;
    const QJsonValue id = entry.value("id"_L1);
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    const QString trimmedTitle = title.toString().trimmed();
    const QJsonValue status = entry.value("live_status"_L1);
    return ListedStream{id.toString(), trimmedTitle.isEmpty() ? id.toString() : trimmedTitle,
                        status == QJsonValue(u"is_live"_s), status == QJsonValue(u"is_upcoming"_s)};
}

} // namespace YtDlpOutput
