#include "archive/channel_watcher.h"
#include "composition/app_services.h"
#include "core/fonts.h"
#include "platform/graphics_backend.h"
#include "platform/package_info.h"
#include "platform/platform_theme.h"
#include "platform/quit_signals.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(QuilloryPlugin)

using namespace Qt::StringLiterals;

// The debug log goes to standard output, one line per event; everything else keeps Qt's format.
static void routeMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg) {
        std::fprintf(stdout, "%s\n", qPrintable(message));
        std::fflush(stdout);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

int main(int argc, char *argv[])
{
    // The application object loads the platform theme, which brings the desktop's own dialogs.
    const bool themeRequested = requestPlatformTheme();
    chooseGraphicsBackend();
    QGuiApplication app(argc, argv);
    if (themeRequested)
        qunsetenv("QT_QPA_PLATFORMTHEME");
    QGuiApplication::setOrganizationName(u"Pelmar"_s);
    QGuiApplication::setApplicationName(u"Quillory"_s);
    QGuiApplication::setApplicationVersion(Package::productVersion());
    QGuiApplication::setDesktopFileName(u"com.pelmar.Quillory"_s);
    QGuiApplication::setWindowIcon(QIcon(u":/icons/com.pelmar.Quillory.svg"_s));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qInstallMessageHandler(routeMessages);
    // A SIGTERM at logout quits like closing the window, so the yt-dlp runs end with the app.
    quitOnTerminationSignals();
    QQuickStyle::setStyle(u"Material"_s);
    registerBundledFonts();

    // Every service, built once in start-up's order; failures to read the stored data are logged.
    AppServices services;

    QQmlApplicationEngine engine;
    // Qt 6.4 does not search the resource modules by itself.
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(u"qrc:/qt/qml/Quillory/QuilloryApp.qml"_s));
    services.watcher().start();
    return QGuiApplication::exec();
}
