#include "known_folders.h"

#include <QStandardPaths>

static std::optional<QString> location(QStandardPaths::StandardLocation which)
{
    const QString path = QStandardPaths::writableLocation(which);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

namespace KnownFolders {

std::optional<QString> downloads()
{
    return location(QStandardPaths::DownloadLocation);
}

std::optional<QString> documents()
{
    return location(QStandardPaths::DocumentsLocation);
}

std::optional<QString> applicationSupport()
{
    return location(QStandardPaths::AppLocalDataLocation);
}

} // namespace KnownFolders
