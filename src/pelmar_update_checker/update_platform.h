#pragma once

#include "platform/installer.h"

#include <QString>
#include <memory>

// What the update checker asks of the system it runs on. Tests put the Windows behaviour in its
// place on any system.
class UpdatePlatform
{
public:
    virtual ~UpdatePlatform() = default;

    // Whether this build replaces itself with a downloaded installer. Where it does not, no release
    // is ever offered.
    virtual bool updatesThroughInstaller() const = 0;
    // Where installers are downloaded to.
    virtual QString temporaryFolder() const = 0;
    // Runs on a worker thread.
    virtual CodeSignature readSignature(const QString &path) const = 0;
    virtual bool openFile(const QString &path) = 0;
    // Ends the process with the code once control returns to the event loop.
    virtual void exitProcess(int code) = 0;
};

// The system the program runs on.
std::unique_ptr<UpdatePlatform> systemUpdatePlatform();
