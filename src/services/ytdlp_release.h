#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <optional>

class YtDlpLocator;

// yt-dlp's own release: the one-file build of this platform ("yt-dlp", a Python zipapp, or "yt-dlp.exe")
// and "SHA2-256SUMS", read from the folder that always holds the newest release's files. This is what
// yt-dlp's own updater trusts: the files over HTTPS, and the file's SHA-256 in the sums.
//
// install() puts that build in place of the app's own copy, and only when its SHA-256 matches the published
// one, it answers --version, and it is newer than the copy it replaces. It is written beside the copy and
// renamed over it, once no yt-dlp runs from there; on every failure the old copy stays as it was.
class YtDlpRelease
{
public:
    enum class Outcome {
        Installed,        // the new build is in place; version says which
        AlreadyNewest,    // the copy is the published build, or at least as new
        NoNetwork,        // the release could not be reached
        DownloadFailed,   // the server's answer was not the file (detail says what)
        ChecksumMismatch, // the file is not the one the sums name
        DoesNotRun,       // the file does not answer --version
        NotSaved,         // it could not be put in place
    };
    struct Result
    {
        Outcome outcome = Outcome::DownloadFailed;
        QString version; // of the installed build, or of the copy that is already the newest
        QString reason;  // what went wrong, in a few words ("the server answered HTTP 404 Not Found")
        QString detail;  // the same with the address or file it concerns, for the log
    };

    // Limits on what is read: the sums are a few lines, the build is some megabytes.
    static constexpr qint64 maxSumsSize = 64 * 1024;
    static constexpr qint64 maxFileSize = 64 * 1024 * 1024;

    // The release folder: builtIn (the build's), unless QUILLORY_YTDLP_RELEASE_URL names one on this computer
    // (a loopback host), as the tests do.
    static QUrl address(const QString &builtIn);
    // HTTPS anywhere; plain HTTP only to a loopback host (127.0.0.1, [::1], localhost).
    static bool isAcceptable(const QUrl &address);
    // This platform's one-file build.
    static QString fileName();
    // The lower-case hex SHA-256 of the named file in a SHA2-256SUMS text; nothing when it is not listed.
    static std::optional<QByteArray> sumFor(const QByteArray &sums, const QString &name);

    // The locator runs the new file's --version and knows which yt-dlp runs.
    YtDlpRelease(YtDlpLocator &locator, QUrl address);

    // Replaces target (or creates it) with the published build. currentVersion is the copy's version, "" when
    // there is none or it is unknown: then any build that runs is taken.
    QCoro::Task<Result> install(QString target, QString currentVersion);

private:
    struct Fetched
    {
        QByteArray bytes;
        std::optional<Result> failure;
    };

    QCoro::Task<Fetched> fetchSums();
    QCoro::Task<std::optional<Result>> download(QString name, QString path, QByteArray expectedSum);

    YtDlpLocator &m_locator;
    QUrl m_address;
    QNetworkAccessManager m_network;
};
