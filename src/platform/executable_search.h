#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// Which files a platform starts as programs, with their arguments passed on unchanged.
enum class ProgramRules {
    // Any executable file, scripts with a "#!" line included.
    Unix,
    // Only ".exe": Windows runs a ".cmd" or ".bat" through cmd.exe, which reads the "&" of an ordinary
    // link as the start of another command.
    Windows,
};

#ifdef Q_OS_WIN
inline constexpr ProgramRules hostProgramRules = ProgramRules::Windows;
#else
inline constexpr ProgramRules hostProgramRules = ProgramRules::Unix;
#endif

// Why the file at path is not started as yt-dlp under these rules, in words for the settings page; nothing
// when it may be. Looks at the name only.
std::optional<QString> programRefusal(const QString &path, ProgramRules rules = hostProgramRules);

// The first line of the search command's output (one path a line) that these rules accept.
std::optional<QString> firstAcceptedProgram(const QString &searchOutput, ProgramRules rules = hostProgramRules);

// The first executable of this name that the system's search path yields, as "where" would find it, among
// those the host's rules accept.
QCoro::Task<std::optional<QString>> findExecutableOnPath(QString name);
