#include "core/app_release.h"
#include "core/app_services.h"
#include "core/debug_log.h"
#include "core/fonts.h"
#include "pelmar_design/pelmar_theme_service.h"
#include "pelmar_update_checker/update_service.h"
#include "platform/package_info.h"
#include "platform/preference_store.h"
#include "services/settings_service.h"

#include <QCoroQml>
#include <QGuiApplication>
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
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(u"Pelmar"_s);
    QGuiApplication::setApplicationName(u"Quillory"_s);
    QGuiApplication::setApplicationVersion(Package::productVersion());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qInstallMessageHandler(routeMessages);
    QQuickStyle::setStyle(u"Material"_s);
    registerBundledFonts();
    QCoro::Qml::registerTypes();

    PreferenceStore preferences(PreferenceStore::defaultFilePath());

    PelmarThemeService *theme = PelmarThemeService::instance();
    try {
        theme->init(preferences);
        if (!theme->hasStoredMode())
            theme->storeMode(PelmarThemeMode::Dark); // a first run opens dark, and keeps that choice
    } catch (const std::exception &error) {
        debugLog(u"PelmarThemeService.init failed (non-fatal): "_s + QString::fromUtf8(error.what()));
    }

    SettingsService settings(preferences);
    try {
        settings.init();
    } catch (const std::exception &error) {
        debugLog(u"SettingsService.init failed (non-fatal): "_s + QString::fromUtf8(error.what()));
    }

    // In the background: the window opens before the first check has ended, and a failed check is silent.
    try {
        UpdateService::instance()->init(AppRelease::updateConfig());
    } catch (const std::exception &error) {
        debugLog(u"UpdateService.init failed (non-fatal): "_s + QString::fromUtf8(error.what()));
    }

    // One locator for all, so the built-in yt-dlp is extracted at most once per run.
    AppServices services(settings);

    QQmlApplicationEngine engine;
    // Qt 6.4 does not search the resource modules by itself.
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(u"qrc:/qt/qml/Quillory/QuilloryApp.qml"_s));
    return QGuiApplication::exec();
}
