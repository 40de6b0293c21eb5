// Renders every control of the design kit in each of the four themes to PNG files, for a look at
// the styling as a user sees it: quillory_gallery [--out DIR] [--mode light|dark|classic|highContrast]
// With --updates it renders the update banner's states instead, in one theme (dark unless --mode).

#include "core/fonts.h"
#include "pelmar_design/pelmar_active_theme.h"
#include "pelmar_design/pelmar_theme_service.h"
#include "update_states.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextStream>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(QuilloryPlugin)

using namespace Qt::StringLiterals;

static void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds || PelmarActiveTheme::instance()->fading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(u"Material"_s);
    registerBundledFonts();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({u"out"_s, u"Folder for the PNG files."_s, u"dir"_s, u"."_s});
    parser.addOption({u"mode"_s, u"Only this theme mode."_s, u"mode"_s});
    parser.addOption({u"updates"_s, u"The update banner's states, in one theme."_s});
    parser.process(app);

    std::unique_ptr<UpdateStates> updates;
    if (parser.isSet(u"updates"_s))
        updates = std::make_unique<UpdateStates>();

    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    engine.load(QUrl(u"qrc:/gallery/Gallery.qml"_s));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());

    QDir out(parser.value(u"out"_s));
    out.mkpath(u"."_s);
    QTextStream console(stdout);
    if (updates) {
        const QString name = parser.isSet(u"mode"_s) ? parser.value(u"mode"_s) : u"dark"_s;
        PelmarThemeService::instance()->setMode(PelmarThemeModeX::fromPrefs(name));
        settle(1500);
        return updates->shoot(*window, out, name, console) ? 0 : 1;
    }
    for (auto mode : {PelmarThemeMode::Light, PelmarThemeMode::Dark, PelmarThemeMode::Classic,
                      PelmarThemeMode::HighContrast}) {
        const QString name = PelmarThemeModeX::toPrefs(mode);
        if (parser.isSet(u"mode"_s) && parser.value(u"mode"_s) != name)
            continue;
        PelmarThemeService::instance()->setMode(mode);
        settle(1500);
        const QString file = out.filePath(u"gallery-"_s + name + u".png"_s);
        if (!window->grabWindow().save(file)) {
            console << "could not write " << file << Qt::endl;
            return 1;
        }
        console << file << Qt::endl;
    }
    return 0;
}
