#pragma once

#include <QString>
#include <optional>

// The user's and the application's well-known folders, as the platform names them.
namespace KnownFolders {
std::optional<QString> downloads();
std::optional<QString> documents();
// The per-user folder for the application's own files (AppLocalDataLocation).
std::optional<QString> applicationSupport();
} // namespace KnownFolders
