#include "package_info.h"

#include "product_version.h"

#ifdef Q_OS_WIN
#include <QVarLengthArray>
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

PackageInfo PackageInfo::fromProductVersion(const QString &productVersion)
{
    const QString trimmed = productVersion.trimmed();
    const qsizetype plus = trimmed.indexOf(u'+');
    if (plus < 0)
        return {trimmed, QString()};
    return {trimmed.left(plus), trimmed.sliced(plus + 1)};
}

#ifdef Q_OS_WIN
namespace {

// The ProductVersion string of the executable's version resource, in the first language it lists.
QString readVersionResource()
{
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    if (length == 0 || length >= std::size(path))
        return {};
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0)
        return {};
    QVarLengthArray<char, 4096> data(size);
    if (!GetFileVersionInfoW(path, 0, size, data.data()))
        return {};

    struct Translation
    {
        WORD language;
        WORD codePage;
    };
    Translation *translations = nullptr;
    UINT translationsSize = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translations),
                        &translationsSize)
        || translationsSize < sizeof(Translation))
        return {};
    const QString key = u"\\StringFileInfo\\%1%2\\ProductVersion"_s
                            .arg(translations->language, 4, 16, QLatin1Char('0'))
                            .arg(translations->codePage, 4, 16, QLatin1Char('0'));
    wchar_t *value = nullptr;
    UINT valueLength = 0;
    if (!VerQueryValueW(data.data(), reinterpret_cast<const wchar_t *>(key.utf16()), reinterpret_cast<void **>(&value),
                        &valueLength)
        || valueLength == 0)
        return {};
    return QString::fromWCharArray(value, int(valueLength)).remove(QChar(0));
}

} // namespace
#endif

QString Package::productVersion()
{
#ifdef Q_OS_WIN
    // The executable's file cannot change while it runs: read once.
    static const QString version = readVersionResource();
    return version;
#else
    return QStringLiteral(QUILLORY_PRODUCT_VERSION);
#endif
}

PackageInfo Package::info()
{
    return PackageInfo::fromProductVersion(productVersion());
}
