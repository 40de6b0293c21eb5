#include "installer.h"

#include <QDesktopServices>
#include <QUrl>

using namespace Qt::StringLiterals;

bool Installer::updatesThroughInstaller()
{
    return false;
}

CodeSignature Installer::readSignature(const QString &)
{
    return {CodeSignature::State::Unavailable, QString(),
            u"this system installs and updates Quillory through its package manager, not with downloaded installers"_s};
}

bool Installer::open(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
