// How the running app copes with a yt-dlp that prints as fast as it can while the job's log is open.
// It prints two figures: the job's time in the app against the fake yt-dlp's time on its own, and the
// longest stall of the event loop while the job ran (a 10 ms timer records the gaps between ticks).
//
//   quillory-bench-log-flood [LINES] [closed]   (100000 lines by default; "closed" leaves the log shut,
//                                               for comparison)
//
// Run it under a display (xvfb-run) or with QT_QPA_PLATFORM=offscreen.

#include "composition/app_services.h"
#include "core/fonts.h"
#include "services/download_service.h"
#include "services/settings_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(QuilloryPlugin)

using namespace Qt::StringLiterals;

namespace {

const QString fakeYtDlp = QStringLiteral(QUILLORY_TESTS_DIR "/fake_ytdlp");

QString floodUrl(int lines)
{
    return u"https://www.youtube.com/watch?v=flood&lines="_s + QString::number(lines);
}

// The fake on its own, its output read and thrown away: the floor for the job's time.
double fakeAloneSeconds(const QString &folder, int lines)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList arguments = DownloadService::buildArgs(
        ChatOptions(ChatFormat::RawJson, false, false), QDir(folder).filePath(u"%(title)s [%(id)s].%(ext)s"_s),
        floodUrl(lines));
    QElapsedTimer clock;
    clock.start();
    process.start(fakeYtDlp, arguments);
    QObject::connect(&process, &QProcess::readyRead, [&process] { process.readAll(); });
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return clock.elapsed() / 1000.0;
}

// Delegates of a Repeater are not QObject children of the page: walk the visual tree instead.
QQuickItem *findItem(QQuickItem *item, const QString &objectName)
{
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int lines = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const bool openLog = !(argc > 2 && QByteArray(argv[2]) == "closed");
    QStandardPaths::setTestModeEnabled(true);
    QQuickStyle::setStyle(u"Material"_s);
    registerBundledFonts();

    QTemporaryDir dir;
    const QString downloads = dir.filePath(u"downloads"_s);
    QDir().mkpath(downloads);
    AppServices services(dir.filePath(u"preferences.json"_s));
    SettingsService &settings = services.settings();
    settings.setYtDlpPath(fakeYtDlp);
    settings.setOutputDir(downloads);
    settings.setOptions(ChatOptions(ChatFormat::RawJson, false, false));
    DownloadService &downloadService = services.downloads();

    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    engine.load(QUrl(u"qrc:/qt/qml/Quillory/QuilloryApp.qml"_s));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());

    // The best of three, so a cold start of Python does not flatter the app.
    double alone = fakeAloneSeconds(downloads, lines);
    for (int run = 0; run < 2; ++run)
        alone = std::min(alone, fakeAloneSeconds(downloads, lines));

    // Settle the first frames before measuring.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();

    // Stalls are kept apart: before the log box is open (the card and its log being made for the
    // first time) and after (the flood itself).
    qint64 longestStallMs = 0;
    qint64 longestFloodStallMs = 0;
    bool logOpen = false;
    qint64 frames = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        longestStallMs = std::max(longestStallMs, gap);
        if (logOpen)
            longestFloodStallMs = std::max(longestFloodStallMs, gap);
    });
    QObject::connect(window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });

    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start();
    DownloadJob *job = downloadService.enqueue(floodUrl(lines), settings.options());

    // Open the job's log as soon as its card exists.
    QTimer opener;
    opener.setInterval(5);
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (QQuickItem *card = findItem(window->contentItem(), u"jobCard_"_s + job->id())) {
            card->setProperty("showLog", true);
            opener.stop();
            QTimer::singleShot(200, [&logOpen] { logOpen = true; });
        }
    });
    if (openLog)
        opener.start();

    QEventLoop running;
    QObject::connect(&downloadService, &DownloadService::busyChanged, &running, [&] {
        if (!downloadService.busy())
            running.quit();
    });
    running.exec();
    ticker.stop();
    const double inApp = clock.elapsed() / 1000.0;

    std::printf("lines printed by the fake yt-dlp:  %d\n", lines);
    std::printf("job status:                        %s (%lld log lines kept)\n",
                qPrintable(job->statusText()), static_cast<long long>(job->log().size()));
    std::printf("fake yt-dlp on its own (best of 3): %.2f s\n", alone);
    std::printf("the same job in the app, log %s: %.2f s\n", openLog ? "open" : "shut", inApp);
    std::printf("ratio (goal at most 2):            %.2f\n", inApp / alone);
    std::printf("longest event-loop stall (goal at most 100 ms): %lld ms\n", static_cast<long long>(longestStallMs));
    std::printf("  of which while the open log floods: %lld ms\n", static_cast<long long>(longestFloodStallMs));
    std::printf("log box opened:                    %s\n", openLog && !opener.isActive() ? "yes" : "no");
    std::printf("frames drawn meanwhile:            %lld\n", static_cast<long long>(frames));
    return 0;
}
