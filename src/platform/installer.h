#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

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
    // The signing certificate's subject and the subject of the authority that issued it, when Valid,
    // each as Windows writes a distinguished name, most specific part first: "CN=…, O=…, C=…".
    QString subject;
    QString issuer;
    // Why, when not Valid. For a Valid one, what could not be checked (a revocation server out of
    // reach), or empty.
    QString detail;
};

// A downloaded installer in a new folder of its own, made for one attempt. Once held, nobody can
// write, rename or delete the file until it is started or let go, so the file that was checked is
// the file that starts. The folder and the file go with this object unless the installer started.
class InstallerFile
{
public:
    // Creates an empty file of that name, open for writing, in a new folder with an unpredictable
    // name inside parentFolder that only this user can enter. Nothing, with the reason in error, when
    // that fails.
    static std::unique_ptr<InstallerFile> create(const QString &parentFolder, const QString &fileName,
                                                 QString *error);
    ~InstallerFile();
    InstallerFile(const InstallerFile &) = delete;
    InstallerFile &operator=(const InstallerFile &) = delete;

    QString path() const;
    QString folder() const;
    // Before hold() only.
    bool write(const QByteArray &bytes);
    // Ends the writing and holds the file open for reading only, denying everybody else writes.
    bool hold();
    // Keeps the folder and the file when this object goes: the installer runs from there.
    void keep();
    // The last failure of create, write or hold, in the system's words.
    QString errorString() const;

    struct Native; // the open file, per system
    Native &native() const { return *m_native; }

private:
    explicit InstallerFile(std::unique_ptr<Native> native);
    std::unique_ptr<Native> m_native;
};

// What differs between Windows and Linux when an update installs itself.
namespace Installer {
// Whether this build replaces itself with a downloaded installer. The Linux build is installed and
// updated by the system's package manager.
bool updatesThroughInstaller();
// Authenticode on Windows, read through the held file; elsewhere every file is Unavailable. May
// block on revocation lookups, so callers run it off the user-interface thread.
CodeSignature readSignature(const InstallerFile &file);
// Starts the held installer from its folder through the shell, without a command interpreter in
// between, and lets go of it. False when it did not start.
bool start(InstallerFile &file);
} // namespace Installer
