#pragma once

#include <QString>
#include <optional>

// Starting the app when the user logs in: an autostart entry under the user's configuration folder on
// Linux, the per-user Run key on Windows.
namespace LoginStart {
// Adds or removes this program's entry; the reason when that failed.
std::optional<QString> apply(bool on, const QString &program);
// Where the Linux entry lies: "<$XDG_CONFIG_HOME>/autostart/<id>.desktop".
QString entryPath();
// The entry's text for this program, its path quoted as the desktop entry rules ask.
QString desktopEntry(const QString &program);
} // namespace LoginStart
