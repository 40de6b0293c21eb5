/*
 * Connects UpdatePlatform to the real system by forwarding each call to Installer, QDir or
 * QCoreApplication. systemUpdatePlatform hands out a new instance owned by the caller.
 */
#include "update_platform.h"

#include <QCoreApplication>
#include <QDir>

namespace {

class SystemUpdatePlatform final : public UpdatePlatform
{
public:
    bool updatesThroughInstaller() const override { return Installer::updatesThroughInstaller(); }
    QString temporaryFolder() const override { return QDir::tempPath(); }
    CodeSignature readSignature(const InstallerFile &file) const override { return Installer::readSignature(file); }
    bool openFile(InstallerFile &file) override { return Installer::start(file); }
    void exitProcess(int code) override { QCoreApplication::exit(code); }
};

} // namespace

std::unique_ptr<UpdatePlatform> systemUpdatePlatform()
{
    return std::make_unique<SystemUpdatePlatform>();
}
