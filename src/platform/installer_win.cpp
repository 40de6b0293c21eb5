#include "installer.h"

#include <QDir>

#include <iterator>

#include <windows.h>
#include <shellapi.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

using namespace Qt::StringLiterals;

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

// The common name in the subject of the certificate that signed the file.
QString signerName(HANDLE stateData)
{
    CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(stateData);
    CRYPT_PROVIDER_SGNR *signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT *certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!certificate || !certificate->pCert)
        return {};
    wchar_t name[512];
    const DWORD length = CertGetNameStringW(certificate->pCert, CERT_NAME_ATTR_TYPE, 0,
                                            const_cast<char *>(szOID_COMMON_NAME), name, DWORD(std::size(name)));
    return length > 1 ? QString::fromWCharArray(name, int(length - 1)) : QString();
}

} // namespace

bool Installer::updatesThroughInstaller()
{
    return true;
}

CodeSignature Installer::readSignature(const QString &path)
{
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = file.c_str();

    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    CodeSignature result;
    switch (status) {
    case ERROR_SUCCESS:
        result.signer = signerName(data.hWVTStateData);
        if (result.signer.isEmpty())
            result = {CodeSignature::State::Invalid, QString(), u"the signing certificate names no one"_s};
        else
            result.state = CodeSignature::State::Valid;
        break;
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN:
        result = {CodeSignature::State::Unsigned, QString(), systemMessage(status)};
        break;
    default:
        result = {CodeSignature::State::Invalid, QString(), systemMessage(status)};
        break;
    }

    // Frees what the verification kept for signerName.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}

bool Installer::open(const QString &path)
{
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecute reports success with any value above 32.
    return result > 32;
}
