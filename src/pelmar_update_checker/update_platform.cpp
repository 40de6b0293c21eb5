#include "update_platform.h"

#include <QCoreApplication>
#include <QDir>

namespace {

class SystemUpdatePlatform final : public UpdatePlatform
{
public:
    bool updatesThroughInstaller() const override { return Installer::updatesThroughInstaller(); }
    QString temporaryFolder() const override { return QDir::tempPath(); }
    CodeSignature readSignature(const QString &path) const override { return Installer::readSignature(path); }
    bool openFile(const QString &path) override { return Installer::open(path); }
    void exitProcess(int code) override { QCoreApplication::exit(code); }
};

} // namespace

std::unique_ptr<UpdatePlatform> systemUpdatePlatform()
{
    return std::make_unique<SystemUpdatePlatform>();
}
