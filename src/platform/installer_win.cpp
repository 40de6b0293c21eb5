#include "installer.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>
#include <sddl.h>
#include <shellapi.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

using namespace Qt::StringLiterals;

struct InstallerFile::Native
{
    QString folder;
    QString path;
    HANDLE handle = INVALID_HANDLE_VALUE;
    QString error;
    bool kept = false;

    void close()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
};

namespace {

QString systemMessage(LONG code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        DWORD(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    const QString hex = u"0x"_s + QString::number(quint32(code), 16).rightJustified(8, u'0');
    return message.isEmpty() ? hex : message + u" ("_s + hex + u')';
}

QString lastError()
{
    return systemMessage(LONG(GetLastError()));
}

std::wstring widePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Full control for this user and for the system, and nothing inherited from the temporary folder.
std::wstring privateFolderSddl()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    wchar_t *sid = nullptr;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid, &sid);
    CloseHandle(token);
    if (!sid)
        return {};
    std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")(A;OICI;FA;;;SY)";
    LocalFree(sid);
    return sddl;
}

// A new folder that no one chose before: CreateDirectory fails on a name that exists.
QString createPrivateFolder(const QString &parent, QString *error)
{
    const std::wstring sddl = privateFolderSddl();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (sddl.empty()
        || !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                 nullptr)) {
        *error = lastError();
        return {};
    }
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof(attributes);
    attributes.lpSecurityDescriptor = descriptor;
    attributes.bInheritHandle = FALSE;

    QString folder;
    for (int tries = 0; tries < 8 && folder.isEmpty(); ++tries) {
        const QString name = u"update-"_s + QString::number(QRandomGenerator::system()->generate64(), 16);
        const QString candidate = QDir(parent).filePath(name);
        if (CreateDirectoryW(widePath(candidate).c_str(), &attributes))
            folder = candidate;
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (folder.isEmpty())
        *error = lastError();
    LocalFree(descriptor);
    return folder;
}

QString nameString(const CERT_NAME_BLOB &name)
{
    // Most specific part first, as PowerShell shows a certificate's Subject and Issuer.
    const DWORD flags = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
    auto *blob = const_cast<CERT_NAME_BLOB *>(&name);
    const DWORD length = CertNameToStrW(X509_ASN_ENCODING, blob, flags, nullptr, 0);
    if (length <= 1)
        return {};
    std::vector<wchar_t> text(length);
    CertNameToStrW(X509_ASN_ENCODING, blob, flags, text.data(), length);
    return QString::fromWCharArray(text.data(), int(length - 1));
}

// The certificate that signed the file, from what a verification kept.
const CERT_CONTEXT *signingCertificate(HANDLE stateData)
{
    CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(stateData);
    CRYPT_PROVIDER_SGNR *signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT *certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    return certificate ? certificate->pCert : nullptr;
}

struct Verification
{
    LONG status = TRUST_E_FAIL;
    QString subject;
    QString issuer;
};

Verification verify(const InstallerFile &file, DWORD revocationChecks, DWORD providerFlags)
{
    const std::wstring path = widePath(file.path());
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();
    // The held handle: the bytes checked are the bytes that will start.
    fileInfo.hFile = file.native().handle;

    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = revocationChecks;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = providerFlags;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    Verification result;
    result.status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (result.status == ERROR_SUCCESS) {
        if (const CERT_CONTEXT *certificate = signingCertificate(data.hWVTStateData)) {
            result.subject = nameString(certificate->pCertInfo->Subject);
            result.issuer = nameString(certificate->pCertInfo->Issuer);
        }
    }
    // Frees what the verification kept for signingCertificate.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}

bool revocationUnknown(LONG status)
{
    return status == LONG(CERT_E_REVOCATION_FAILURE) || status == LONG(CRYPT_E_REVOCATION_OFFLINE)
        || status == LONG(CRYPT_E_NO_REVOCATION_CHECK);
}

} // namespace

std::unique_ptr<InstallerFile> InstallerFile::create(const QString &parentFolder, const QString &fileName,
                                                     QString *error)
{
    auto native = std::make_unique<Native>();
    native->folder = createPrivateFolder(parentFolder, error);
    if (native->folder.isEmpty())
        return nullptr;
    native->path = QDir(native->folder).filePath(fileName);
    std::unique_ptr<InstallerFile> file(new InstallerFile(std::move(native)));
    // Others may read it (a virus scanner), never write, rename or delete it.
    file->m_native->handle = CreateFileW(widePath(file->path()).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file->m_native->handle == INVALID_HANDLE_VALUE) {
        *error = lastError();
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
    m_native->close();
    if (!m_native->kept)
        QDir(m_native->folder).removeRecursively();
}

QString InstallerFile::path() const
{
    return m_native->path;
}

QString InstallerFile::folder() const
{
    return m_native->folder;
}

bool InstallerFile::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD size = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 20));
        if (!WriteFile(m_native->handle, bytes.constData() + done, size, &written, nullptr) || written == 0) {
            m_native->error = lastError();
            return false;
        }
        done += written;
    }
    return true;
}

bool InstallerFile::hold()
{
    if (!FlushFileBuffers(m_native->handle)) {
        m_native->error = lastError();
        return false;
    }
    // The loader cannot map a file that someone holds open for writing, so the write handle goes and
    // a read-only one that denies writes takes its place. The check reads through that one, so a file
    // swapped in between is what gets checked.
    m_native->close();
    m_native->handle = CreateFileW(widePath(m_native->path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_native->handle == INVALID_HANDLE_VALUE) {
        m_native->error = lastError();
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
    return true;
}

CodeSignature Installer::readSignature(const InstallerFile &file)
{
    // Revocation is checked over the chain (the root is trusted as it is). A revoked certificate is
    // refused; a revocation server that cannot be reached does not count as revoked, so networks that
    // block those servers can still update: the signature is then checked again without revocation.
    Verification checked = verify(file, WTD_REVOKE_WHOLECHAIN, WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT);
    QString detail;
    if (revocationUnknown(checked.status)) {
        detail = u"revocation could not be checked: "_s + systemMessage(checked.status);
        checked = verify(file, WTD_REVOKE_NONE, WTD_REVOCATION_CHECK_NONE);
    }

    switch (checked.status) {
    case ERROR_SUCCESS:
        if (checked.subject.isEmpty() || checked.issuer.isEmpty())
            return {CodeSignature::State::Invalid, QString(), QString(), u"the signing certificate names no one"_s};
        return {CodeSignature::State::Valid, checked.subject, checked.issuer, detail};
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN:
        return {CodeSignature::State::Unsigned, QString(), QString(), systemMessage(checked.status)};
    default:
        break;
    }
    return {CodeSignature::State::Invalid, QString(), QString(), systemMessage(checked.status)};
}

bool Installer::start(InstallerFile &file)
{
    const std::wstring path = widePath(file.path());
    const std::wstring folder = widePath(file.folder());
    // The shell, not CreateProcess: an installer that asks for administrator rights starts only
    // through it. A full path, and the private folder as the working folder.
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = path.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info))
        return false;
    if (info.hProcess)
        CloseHandle(info.hProcess);
    // The running image cannot be written while it runs; the folder stays for it.
    file.keep();
    file.native().close();
    return true;
}
