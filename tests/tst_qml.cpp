// Runs the Qt Quick tests in tests/qml against the real QML module, in the Material style, with an
// AppScope built from real services over a preference file in a temporary folder.

#include "core/app_scope.h"
#include "core/fonts.h"
#include "platform/preference_store.h"
#include "services/download_service.h"
#include "services/settings_service.h"
#include "services/ytdlp_locator.h"

#include <QCoroQml>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(QuilloryPlugin)

using namespace Qt::StringLiterals;

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        QQuickStyle::setStyle(u"Material"_s);
        registerBundledFonts();
        QCoro::Qml::registerTypes();
        m_preferences = std::make_unique<PreferenceStore>(m_dir.filePath(u"preferences.json"_s));
        m_settings = std::make_unique<SettingsService>(*m_preferences);
        m_settings->init();
        // Jobs run the fake yt-dlp and save into the temporary folder.
        m_settings->setYtDlpPath(QStringLiteral(QUILLORY_TESTS_DIR "/fake_ytdlp"));
        m_settings->setOutputDir(m_dir.filePath(u"downloads"_s));
        qputenv("QUILLORY_SHARED_DIR", QUILLORY_SHARED_DIR);
        m_locator = std::make_unique<YtDlpLocator>();
        SettingsService *settings = m_settings.get();
        m_downloads = std::make_unique<DownloadService>(
            *m_locator, [settings] { return settings->outputDir(); }, [settings] { return settings->ytDlpPath(); });
        m_scope = std::make_unique<AppScope>(m_settings.get(), m_downloads.get(), m_locator.get());
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // Qt 6.4 does not search the resource modules by itself.
        engine->addImportPath(u"qrc:/qt/qml"_s);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_preferences;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<YtDlpLocator> m_locator;
    std::unique_ptr<DownloadService> m_downloads;
    std::unique_ptr<AppScope> m_scope;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qml, Setup)
#include "tst_qml.moc"
