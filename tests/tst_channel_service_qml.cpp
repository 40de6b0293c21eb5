#include "core/app_scope.h"
#include "platform/preference_store.h"
#include "services/channel_service.h"
#include "services/settings_service.h"
#include "services/ytdlp_locator.h"

#include <QCoroQml>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuilloryPlugin)

using namespace Qt::StringLiterals;

// Lets the QML test steer tests/fake_ytdlp: count its runs, open its gate, make channel records.
class FakeYtDlp : public QObject
{
    Q_OBJECT

public:
    explicit FakeYtDlp(const QString &stateDir)
        : m_stateDir(stateDir)
    {
    }

    Q_INVOKABLE void reset() const
    {
        QFile::remove(m_stateDir + u"/runs.jsonl"_s);
        QFile::remove(m_stateDir + u"/release"_s);
    }
    Q_INVOKABLE int runCount() const
    {
        QFile runs(m_stateDir + u"/runs.jsonl"_s);
        return runs.open(QIODevice::ReadOnly) ? int(runs.readAll().count('\n')) : 0;
    }
    // Lets every run waiting at the gate answer.
    Q_INVOKABLE void release() const
    {
        QFile release(m_stateDir + u"/release"_s);
        release.open(QIODevice::WriteOnly);
    }
    Q_INVOKABLE FavouriteChannel channel(const QString &channelId, const QString &name) const
    {
        return FavouriteChannel(channelId, name, QString());
    }

private:
    QString m_stateDir;
};

// Builds the services as main does, with the fake yt-dlp as the user's chosen copy.
class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QString stateDir = m_dir.filePath(u"fake-state"_s);
        QDir().mkpath(stateDir);
        qputenv("FAKE_YTDLP_STATE", QFile::encodeName(stateDir));

        m_preferences = std::make_unique<PreferenceStore>(m_dir.filePath(u"preferences.json"_s));
        m_settings = std::make_unique<SettingsService>(*m_preferences);
        m_settings->setYtDlpPath(QStringLiteral(QUILLORY_TESTS_DIR "/fake_ytdlp"));
        m_locator = std::make_unique<YtDlpLocator>(m_dir.filePath(u"no-such-asset"_s));
        m_channels = std::make_unique<ChannelService>(*m_locator, [this] { return m_settings->ytDlpPath(); });
        m_scope = std::make_unique<AppScope>(m_settings.get(), m_channels.get());
        m_fake = std::make_unique<FakeYtDlp>(stateDir);
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        QCoro::Qml::registerTypes();
        qmlRegisterSingletonInstance("QuilloryTest", 1, 0, "FakeYtDlp", m_fake.get());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_preferences;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<YtDlpLocator> m_locator;
    std::unique_ptr<ChannelService> m_channels;
    std::unique_ptr<AppScope> m_scope;
    std::unique_ptr<FakeYtDlp> m_fake;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_channel_service_qml, Setup)

#include "tst_channel_service_qml.moc"
