// What the running app holds in memory: at start against a bare Qt Quick window with one Material button,
// and after rounds of "30 downloads, then Clear finished", each of which should give back what it took.
//
//   quillory-bench-memory              both figures: three starts of each window, then ten rounds
//   quillory-bench-memory start app    one start, printing its resident memory once the first frames
//   quillory-bench-memory start bare   are drawn (the runs the first figure is made of)
//   quillory-bench-memory rounds [N]   only the rounds (10 by default), with the resident memory after
//                                      rounds 1, 5 and 10
//
// Run it under a display (xvfb-run), as the app is run: the offscreen platform draws in software.
// The downloads are tests/fake_ytdlp's, each with a made-up chat of 95 minutes under its chart.

#include "composition/app_services.h"
#include "core/fonts.h"
#include "services/download_service.h"
#include "services/settings_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <cstdio>
#include <functional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

Q_IMPORT_QML_PLUGIN(QuilloryPlugin)

using namespace Qt::StringLiterals;

namespace {

const QString fakeYtDlp = QStringLiteral(QUILLORY_TESTS_DIR "/fake_ytdlp");
constexpr int jobsPerRound = 30;

// The resident memory of this process in megabytes.
double residentMb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    }
    return 0;
}

// What the heap holds in live blocks, in megabytes: against the resident memory, it tells memory still in use
// from memory freed but kept by the allocator.
double heapInUseMb()
{
#if defined(__GLIBC__)
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Shows the window and waits for its first frames; gives the resident memory then.
double afterFirstFrames(QQmlApplicationEngine &engine)
{
    if (engine.rootObjects().isEmpty())
        return -1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return -1;
    window->show();
    QEventLoop drawn;
    QObject::connect(window, &QQuickWindow::frameSwapped, &drawn, &QEventLoop::quit);
    drawn.exec();
    settle(1500);
    return residentMb();
}

int startOnce(bool app)
{
    QQuickStyle::setStyle(u"Material"_s);
    QTemporaryDir dir;
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    std::unique_ptr<AppServices> services;
    if (app) {
        registerBundledFonts();
        services = std::make_unique<AppServices>(dir.filePath(u"preferences.json"_s),
                                                 YtDlpLocator::defaultAssetPath(), std::nullopt,
                                                 dir.filePath(u"library.db"_s));
        engine.load(QUrl(u"qrc:/qt/qml/Quillory/QuilloryApp.qml"_s));
    } else {
        engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                        "ApplicationWindow { width: 1040; height: 1240; visible: true\n"
                        "    Button { anchors.centerIn: parent; text: \"Download\" } }\n");
    }
    std::printf("%.1f\n", afterFirstFrames(engine));
    return 0;
}

// Starts this program again for one start; gives its figure.
double startInChild(const char *which)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {u"start"_s, QString::fromLatin1(which)});
    child.waitForFinished(120'000);
    return child.readAllStandardOutput().trimmed().toDouble();
}

int rounds(int count)
{
    QQuickStyle::setStyle(u"Material"_s);
    registerBundledFonts();
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const QString downloads = dir.filePath(u"downloads"_s);
    QDir().mkpath(downloads);
    AppServices services(dir.filePath(u"preferences.json"_s), YtDlpLocator::defaultAssetPath(), std::nullopt,
                         dir.filePath(u"library.db"_s));
    SettingsService &settings = services.settings();
    settings.setYtDlpPath(fakeYtDlp);
    settings.setOutputDir(downloads);
    settings.setOptions(ChatOptions(ChatFormat::Csv, false, false));
    DownloadService &queue = services.downloads();

    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    engine.load(QUrl(u"qrc:/qt/qml/Quillory/QuilloryApp.qml"_s));
    const double fresh = afterFirstFrames(engine);
    if (fresh < 0)
        return 1;
    std::printf("fresh:                                   %6.1f MB (heap in use %.1f MB)\n", fresh, heapInUseMb());

    QList<double> afterRound;
    for (int round = 1; round <= count; ++round) {
        for (int i = 0; i < jobsPerRound; ++i)
            queue.enqueue(u"https://www.youtube.com/watch?v=ok&spread=95"_s, settings.options());
        // The queue rests for a moment between two jobs: wait for the last one.
        const auto allEnded = [&queue] {
            const QList<DownloadJob *> jobs = queue.jobList();
            return std::all_of(jobs.cbegin(), jobs.cend(), std::mem_fn(&DownloadJob::isFinished));
        };
        QEventLoop ended;
        QObject::connect(&queue, &DownloadService::busyChanged, &ended, [&] {
            if (!queue.busy() && allEnded())
                ended.quit();
        });
        if (!allEnded())
            ended.exec();
        settle(1000);
        const double full = residentMb();
        // From inside the event loop, as a click comes. Called from outside every loop, some of the deletions
        // that the cleared cards post would wait for the next round, and this one's figure would count them.
        QTimer::singleShot(0, &queue, &DownloadService::clearFinished);
        settle(2000);
        afterRound.append(residentMb());
        if (round == 1 || round == 5 || round == 10 || round == count) {
            std::printf("round %2d: %d finished cards %6.1f MB, after Clear finished %6.1f MB (heap in use %.1f MB)\n",
                        round, jobsPerRound, full, afterRound.constLast(), heapInUseMb());
            std::fflush(stdout);
        }
        for (const QString &name : QDir(downloads).entryList(QDir::Files))
            QFile::remove(QDir(downloads).filePath(name));
    }
    if (count >= 10)
        std::printf("round 10 against round 1 (goal at most 1.2): %.2f\n", afterRound.at(9) / afterRound.at(0));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QByteArray what = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (what == "start")
        return startOnce(argc > 2 && QByteArray(argv[2]) == "app");
    if (what == "rounds")
        return rounds(argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 10);

    QList<double> bare;
    QList<double> quillory;
    for (int run = 0; run < 3; ++run) {
        bare.append(startInChild("bare"));
        quillory.append(startInChild("app"));
    }
    std::sort(bare.begin(), bare.end());
    std::sort(quillory.begin(), quillory.end());
    std::printf("at start, a bare window with one button: %6.1f MB (median of 3)\n", bare.at(1));
    std::printf("at start, the app:                       %6.1f MB (median of 3)\n", quillory.at(1));
    std::printf("the app against the bare window (goal at most 1.15): %.2f\n", quillory.at(1) / bare.at(1));
    std::fflush(stdout);
    return rounds(10);
}
