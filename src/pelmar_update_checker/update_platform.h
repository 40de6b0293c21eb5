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

    // Whether this build replaces itself with a downloaded installer. Where it does not, the checker
    // asks no server at all.
    virtual bool updatesThroughInstaller() const = 0;
    // Where each attempt makes the private folder it downloads into.
    virtual QString temporaryFolder() const = 0;
    // Reads the signature of the held file. Runs on a worker thread.
    virtual CodeSignature readSignature(const InstallerFile &file) const = 0;
    // Starts the held, checked installer from its folder.
    virtual bool openFile(InstallerFile &file) = 0;
    // Ends the process with the code once control returns to the event loop.
    virtual void exitProcess(int code) = 0;
};

// The system the program runs on.
std::unique_ptr<UpdatePlatform> systemUpdatePlatform();
