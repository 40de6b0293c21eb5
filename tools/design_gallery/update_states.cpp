#include "update_states.h"

#include "composition/app_release.h"
#include "pelmar_update_checker/update_service.h"
#include "update_fixtures.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString installerName = u"quillory-setup.exe"_s;

// Runs the event loop until the condition holds, then a little longer so that the frame shows it.
bool settleUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QDeadlineTimer pause(700);
    while (!pause.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return true;
}

} // namespace

UpdateStates::UpdateStates()
    : m_temp(std::make_unique<QTemporaryDir>())
    , m_server(std::make_unique<ReleaseServer>())
    , m_platform(new WindowsPlatformDouble(m_temp->path()))
    , m_service(std::make_unique<UpdateService>(std::unique_ptr<UpdatePlatform>(m_platform), [] {
        return PackageInfo::fromProductVersion(u"1.0.0+22"_s);
    }))
{
    UpdateService::provideInstance(m_service.get());
    m_server->serveRelease(22, 0, installerName);
    QCoro::waitFor(m_service->init(m_server->config()));
}

UpdateStates::~UpdateStates() = default;

void UpdateStates::publish(int latest, int minimum)
{
    m_server->serveRelease(latest, minimum, installerName);
    QCoro::waitFor(m_service->check());
}

bool UpdateStates::shoot(QQuickWindow &window, const QDir &out, const QString &mode, QTextStream &console)
{
    UpdateService &service = *m_service;
    const auto shot = [&](const QString &state, const std::function<bool()> &shown) {
        if (!settleUntil(shown)) {
            console << "the banner never showed " << state << Qt::endl;
            return false;
        }
        const QString file = out.filePath(u"updates-"_s + mode + u'-' + state + u".png"_s);
        if (!window.grabWindow().save(file)) {
            console << "could not write " << file << Qt::endl;
            return false;
        }
        console << file << Qt::endl;
        return true;
    };
    const auto download = [&] {
        m_server->holdInstaller(installerName, installerBytes(1 << 20));
        service.startUpdate();
    };
    const auto halfway = [&] { return m_server->heldTransfers() > 0 && service.progressFraction() == 0.5; };
    // Someone else's signature: the attempt fails instead of ending this program.
    const CodeSignature someoneElse{CodeSignature::State::Valid, u"CN=Someone Else"_s, u"CN=Someone Else"_s, {}};
    const CodeSignature publisher{CodeSignature::State::Valid, AppRelease::publisherSubject,
                                  AppRelease::publisherIssuer, {}};
    m_platform->setSignature(someoneElse);

    publish(23, 0);
    if (!shot(u"offered"_s, [&] { return service.status() == UpdateStatus::WindowsUpdate; }))
        return false;
    download();
    if (!shot(u"downloading"_s, halfway))
        return false;
    m_server->finishHeld();
    if (!shot(u"failed"_s, [&] { return !service.downloading() && !service.errorText().isEmpty(); }))
        return false;

    // A chat download runs: the banner asks first, and a yes waits for it with the installer ready.
    service.setAppBusy(true);
    service.startUpdate();
    if (!shot(u"asking"_s, [&] { return service.askingToWait(); }))
        return false;
    m_server->serveInstaller(installerName, installerBytes(1 << 20));
    m_platform->setSignature(publisher);
    service.startUpdateWhenIdle();
    if (!shot(u"waiting"_s, [&] { return service.waitingForApp(); }))
        return false;
    service.cancelUpdate();
    if (!settleUntil([&] { return !service.waitingForApp(); }))
        return false;
    m_platform->setSignature(someoneElse);

    publish(23, 23);
    if (!shot(u"forced"_s, [&] { return service.forced(); }))
        return false;
    service.startUpdate();
    if (!shot(u"forced-asking"_s, [&] { return service.askingToWait(); }))
        return false;
    service.cancelUpdate();
    service.setAppBusy(false);
    download();
    if (!shot(u"forced-downloading"_s, halfway))
        return false;
    m_server->finishHeld();
    return settleUntil([&] { return !service.downloading(); });
}
