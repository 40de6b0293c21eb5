#pragma once

#include <QString>

// How a copy of yt-dlp that the user chose (or that the search path gave) is updated, judged from where it lies and
// what the file holds, the way yt-dlp itself tells its builds apart: only its one-file builds (the zipapp and the
// executables) replace themselves with "yt-dlp -U"; a copy that a package manager or pip installed is updated by that.
namespace YtDlpCopy {

enum class Kind {
    OneFile,       // a release build: "yt-dlp -U" works
    SystemPackage, // the system's package manager's (below /usr, not /usr/local)
    Pip,           // a script or launcher that starts the yt_dlp module, as pip installs it
    Unknown,       // something else: only "yt-dlp -U" can tell
};

// Reads the start and the end of the file: call it off the window's thread.
Kind kindOf(const QString &path);

// How a copy of this kind is updated, in one sentence for the engine card; "" where "yt-dlp -U" may work.
QString updateNote(Kind kind);

} // namespace YtDlpCopy
