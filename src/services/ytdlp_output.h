#pragma once

#include "models/favourite_channel.h"

#include <QString>
#include <QStringView>
#include <optional>

// What yt-dlp's console output means to Quillory, read one line at a time. Pure functions: no state,
// no files, no processes; the services decide what to do with the meaning.
namespace YtDlpOutput {

// yt-dlp names the live-chat track of a video "<title> [<id>].live_chat.json".
inline constexpr QStringView liveChatSuffix = u".live_chat.json";
bool isLiveChatFile(QStringView path);
// The video's metadata file, "<title> [<id>].info.json".
bool isInfoFile(QStringView path);

// How far a download has come, as its lines tell.
enum class Step { Unchanged, FetchingInfo, DownloadingChat, WritingMetadata, ExtractingChat };

// An "ERROR:" line.
struct Failure
{
    QString detail; // what follows "ERROR:", trimmed; empty when nothing does
    QString reason; // the same in plain words for the user; empty when the line explains nothing
    bool updateAdvised = false; // a newer yt-dlp usually helps (see suggestsUpdate)
};

// What one line of a download run means; most lines mean nothing.
struct DownloadLine
{
    Step step = Step::Unchanged;
    std::optional<QString> chatFile; // the live-chat file that yt-dlp announces it writes
    std::optional<QString> title;    // the video's title, read from the name of that file
    std::optional<QString> infoFile; // the video's metadata file that yt-dlp announces it writes
    std::optional<Failure> failure;
};

DownloadLine readDownloadLine(QStringView line);

// Whether an error's text (what follows "ERROR:") says that the site could not be reached: the name could not
// be looked up, the connection was refused, reset or timed out, or the secure connection failed.
bool isNetworkFailure(QStringView detail);

// Whether an error's text carries yt-dlp's own advice to confirm that it is the latest version (added to every
// failure it did not expect, as when YouTube's pages have changed), or YouTube's demand to sign in to confirm
// that the user is not a bot. An old yt-dlp is the usual cause of both.
bool suggestsUpdate(QStringView detail);

// What "yt-dlp -U" answered.
enum class UpdateOutcome { Updated, UpToDate, CannotUpdateItself, NoNetwork, Failed };

struct UpdateAnswer
{
    UpdateOutcome outcome = UpdateOutcome::Failed;
    QString version; // Updated: the version it updated to, when the line names one
    QString error;   // the newest "ERROR:" line's text, trimmed; empty when there is none
};

// The lines of a "-U" run, both streams in the order they came. Only its lines decide: a copy that refuses to
// update itself, or cannot reach the site, ends with an exit code that is not 0 like any other failure.
UpdateAnswer readUpdate(const QStringList &lines);

// A resolution run prints "name|id|url": one line of it, or nothing when the line holds no channel.
std::optional<FavouriteChannel> readChannelLine(QStringView line);
// The whole output of a resolution run: the first line that holds "|" decides.
std::optional<FavouriteChannel> readChannel(QStringView output);

// One entry of a listing run (one JSON object a line).
struct ListedStream
{
    QString id;
    QString title; // trimmed; the id when the entry has no title
    bool isLive = false;
    bool isUpcoming = false; // announced, not started: it has no chat yet
};

// Nothing for a line that is blank, is no JSON object, or lacks a usable id or title.
std::optional<ListedStream> readListingLine(QStringView line);

} // namespace YtDlpOutput
