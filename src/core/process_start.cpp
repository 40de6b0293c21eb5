#include "process_start.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <memory>

QCoro::Task<bool> startProcess(QProcess &process, const QString &program, const QStringList &arguments)
{
    auto outcome = std::make_shared<QPromise<bool>>();
    QFuture<bool> started = outcome->future();
    outcome->start();
    const auto settle = [outcome](bool value) {
        if (outcome->future().isFinished())
            return;
        outcome->addResult(value);
        outcome->finish();
    };
    // The connections live only until the start has been settled.
    QObject watcher;
    QObject::connect(&process, &QProcess::started, &watcher, [settle] { settle(true); });
    QObject::connect(&process, &QProcess::errorOccurred, &watcher, [settle](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            settle(false);
    });

    process.start(program, arguments, QIODevice::ReadOnly);
    if (process.state() == QProcess::Running)
        settle(true);
    else if (process.state() == QProcess::NotRunning)
        settle(false);
    co_return co_await started;
}
