#include "login_start.h"

#include <QDir>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {
const QString runKey = u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s;
const QString valueName = u"Quillory"_s;
} // namespace

namespace LoginStart {

QString entryPath()
{
    return runKey + u'\\' + valueName;
}

QString desktopEntry(const QString &)
{
    return {};
}

std::optional<QString> apply(bool on, const QString &program)
{
    QSettings run(runKey, QSettings::NativeFormat);
    if (on)
        run.setValue(valueName, u'"' + QDir::toNativeSeparators(program) + u'"');
    else
        run.remove(valueName);
    run.sync();
    if (run.status() != QSettings::NoError)
        return u"Could not change the Run key of the registry"_s;
    return std::nullopt;
}

} // namespace LoginStart
