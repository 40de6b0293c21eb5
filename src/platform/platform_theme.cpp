#include "platform_theme.h"

#include <QByteArrayList>
#include <QtGlobal>

QByteArray platformThemeToRequest(const QByteArray &userTheme, const QByteArray &desktops)
{
#ifdef Q_OS_LINUX
    if (!userTheme.trimmed().isEmpty())
        return {};
    for (const QByteArray &desktop : desktops.split(':')) {
        if (desktop.trimmed().toUpper() == "KDE")
            return "xdgdesktopportal";
    }
    return {};
#else
    Q_UNUSED(userTheme);
    Q_UNUSED(desktops);
    return {};
#endif
}

bool requestPlatformTheme()
{
    const QByteArray theme =
        platformThemeToRequest(qgetenv("QT_QPA_PLATFORMTHEME"), qgetenv("XDG_CURRENT_DESKTOP"));
    return !theme.isEmpty() && qputenv("QT_QPA_PLATFORMTHEME", theme);
}
