#pragma once

#include <QString>

// A downloaded installer's code signature, as the platform's trust verification reads it.
struct CodeSignature
{
    enum class State {
        Valid,      // present, intact and chained to a trusted root
        Unsigned,   // no signature at all
        Invalid,    // present but broken, expired, revoked or untrusted
        Unavailable // this system does not run downloaded installers
    };

    State state = State::Unavailable;
    QString signer; // the signing certificate's subject common name, when Valid
    QString detail; // why, when not Valid
};

// What differs between Windows and Linux when an update installs itself.
namespace Installer {
// Whether this build replaces itself with a downloaded installer. The Linux build is installed and
// updated by the system's package manager.
bool updatesThroughInstaller();
// Authenticode on Windows; elsewhere every file is Unavailable. May block on revocation lookups,
// so callers run it off the user-interface thread.
CodeSignature readSignature(const QString &path);
// Opens the file with the shell's default action, without a command interpreter in between.
bool open(const QString &path);
} // namespace Installer
