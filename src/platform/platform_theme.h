#pragma once

#include <QByteArray>

// Which platform theme Qt loads decides whether the folder and file dialogs are the desktop's own.
// Qt picks GTK's dialogs by itself on GTK-based desktops (with the GTK theme plug-in installed), and
// the desktop portal's inside Flatpak and Snap. Debian 12's Qt 6 has no KDE Plasma plug-in, so on
// Plasma the app asks for the portal's theme, which shows Plasma's dialogs and keeps Qt's own theme
// for everything else; with no portal running it falls back to that theme. A theme the user set
// (QT_QPA_PLATFORMTHEME or -platformtheme) is never overridden. Windows and other systems keep Qt's
// choice.

// The theme to ask for, from the user's QT_QPA_PLATFORMTHEME and XDG_CURRENT_DESKTOP (a colon-
// separated list); empty to leave the choice to Qt.
QByteArray platformThemeToRequest(const QByteArray &userTheme, const QByteArray &desktops);

// Asks for that theme through the environment; call it before the application object is made.
// True when it did, so that the caller takes the request back once the theme is loaded, and the
// programs the app starts see the environment as the user left it.
bool requestPlatformTheme();
