#include "installer.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

// Linux never runs a downloaded installer; this keeps the same shape so that the tests' stand-in for
// Windows downloads, holds and checks real files here. Permissions keep other users out; a program of
// the same user (or root) is not kept from writing, as Windows' share modes would.
struct InstallerFile::Native
{
    QString folder;
    QFile file;
    QString error;
    bool kept = false;
};

std::unique_ptr<InstallerFile> InstallerFile::create(const QString &parentFolder, const QString &fileName,
                                                     QString *error)
{
    // mkdtemp makes the folder new, unpredictable and 0700.
    QByteArray pattern = QFile::encodeName(QDir(parentFolder).filePath(u"update-XXXXXX"_s));
    if (!mkdtemp(pattern.data())) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    auto native = std::make_unique<Native>();
    native->folder = QFile::decodeName(pattern);
    native->file.setFileName(QDir(native->folder).filePath(fileName));
    std::unique_ptr<InstallerFile> file(new InstallerFile(std::move(native)));
    if (!file->m_native->file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file->m_native->file.errorString();
        return nullptr;
    }
    return file;
}

InstallerFile::InstallerFile(std::unique_ptr<Native> native)
    : m_native(std::move(native))
{
}

InstallerFile::~InstallerFile()
{
    m_native->file.close();
    if (!m_native->kept)
        QDir(m_native->folder).removeRecursively();
}

QString InstallerFile::path() const
{
    return m_native->file.fileName();
}

QString InstallerFile::folder() const
{
    return m_native->folder;
}

bool InstallerFile::write(const QByteArray &bytes)
{
    if (m_native->file.write(bytes) == bytes.size())
        return true;
    m_native->error = m_native->file.errorString();
    return false;
}

bool InstallerFile::hold()
{
    QFile &file = m_native->file;
    if (!file.flush()) {
        m_native->error = file.errorString();
        return false;
    }
    file.close();
    if (!file.setPermissions(QFile::ReadOwner) || !file.open(QIODevice::ReadOnly)) {
        m_native->error = file.errorString();
        return false;
    }
    return true;
}

void InstallerFile::keep()
{
    m_native->kept = true;
}

QString InstallerFile::errorString() const
{
    return m_native->error;
}

bool Installer::updatesThroughInstaller()
{
    return false;
}

CodeSignature Installer::readSignature(const InstallerFile &)
{
    return {CodeSignature::State::Unavailable, QString(), QString(),
            u"this system installs and updates Quillory through its package manager, not with downloaded installers"_s};
}

bool Installer::start(InstallerFile &)
{
    return false;
}
