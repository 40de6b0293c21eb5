#include "frame_pace.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>

#ifdef Q_OS_WIN
#include <d3d11.h>
#include <dxgi.h>
#endif

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_WIN
// Windows' own software renderer, WARP, stands in as the "Microsoft Basic Render Driver" adapter.
bool isWarpDevice(ID3D11Device *device)
{
    constexpr UINT microsoft = 0x1414;
    constexpr UINT basicRenderDriver = 0x8c;
    bool warp = false;
    IDXGIDevice *dxgiDevice = nullptr;
    if (SUCCEEDED(device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void **>(&dxgiDevice)))) {
        IDXGIAdapter *adapter = nullptr;
        if (SUCCEEDED(dxgiDevice->GetAdapter(&adapter))) {
            DXGI_ADAPTER_DESC description{};
            if (SUCCEEDED(adapter->GetDesc(&description)))
                warp = description.VendorId == microsoft && description.DeviceId == basicRenderDriver;
            adapter->Release();
        }
        dxgiDevice->Release();
    }
    return warp;
}
#endif

// Runs on the render thread, while the window's graphics context is current.
bool drawsInSoftware(QQuickWindow *window)
{
    QSGRendererInterface *renderer = window->rendererInterface();
    switch (renderer->graphicsApi()) {
    case QSGRendererInterface::Software:
        return true;
    case QSGRendererInterface::OpenGL: {
        QOpenGLContext *context = QOpenGLContext::currentContext();
        if (!context)
            return false;
        const auto *name = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
        return name && FramePace::isSoftwareRenderer(QString::fromLatin1(name));
    }
#ifdef Q_OS_WIN
    case QSGRendererInterface::Direct3D11: {
        auto *device = static_cast<ID3D11Device *>(
            renderer->getResource(window, QSGRendererInterface::DeviceResource));
        return device && isWarpDevice(device);
    }
#endif
    default:
        return false;
    }
}

} // namespace

FramePace::FramePace()
{
    m_ticks.setInterval(softwareIndicatorInterval);
    m_ticks.setTimerType(Qt::PreciseTimer);
    connect(&m_ticks, &QTimer::timeout, this, &FramePace::indicatorTick);
}

FramePace *FramePace::create(QQmlEngine *, QJSEngine *)
{
    return new FramePace;
}

bool FramePace::isSoftwareRenderer(const QString &name)
{
    // Mesa's (llvmpipe, softpipe, swrast), Google's, Apple's and Windows' own software renderers.
    static const QStringList softwareNames{u"llvmpipe"_s, u"softpipe"_s, u"swrast"_s, u"swiftshader"_s,
                                           u"software rasterizer"_s, u"gdi generic"_s,
                                           u"basic render driver"_s};
    const QString lower = name.toLower();
    return std::any_of(softwareNames.cbegin(), softwareNames.cend(),
                       [&lower](const QString &software) { return lower.contains(software); });
}

void FramePace::watch(QQuickWindow *window)
{
    if (!window)
        return;
    connect(
        window, &QQuickWindow::sceneGraphInitialized, this,
        [this, window] {
            const bool software = drawsInSoftware(window);
            QMetaObject::invokeMethod(this, [this, software] { setSoftwareDrawing(software); });
        },
        Qt::DirectConnection);
}

void FramePace::follow(QObject *indicator, bool following)
{
    if (!indicator)
        return;
    if (following && !m_followers.contains(indicator)) {
        m_followers.insert(indicator);
        connect(indicator, &QObject::destroyed, this, [this, indicator] { follow(indicator, false); });
    } else if (!following && m_followers.remove(indicator)) {
        disconnect(indicator, &QObject::destroyed, this, nullptr);
    }
    if (m_followers.isEmpty())
        m_ticks.stop();
    else if (!m_ticks.isActive())
        m_ticks.start();
}

void FramePace::setSoftwareDrawing(bool software)
{
    if (m_softwareDrawing == software)
        return;
    m_softwareDrawing = software;
    Q_EMIT softwareDrawingChanged();
}
