#include "graphics_backend.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

bool runsUnderWine()
{
#ifdef Q_OS_WIN
    // Wine's ntdll has this export; Windows' does not.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

void chooseGraphicsBackend()
{
    // Under Wine, Direct3D 11 goes through vkd3d, whose shader compiler refuses Qt's shaders and leaves the
    // window blank; Wine's OpenGL draws it. On Windows Qt keeps its own choice: Direct3D 11 on the graphics
    // card, or WARP without one.
    if (!runsUnderWine())
        return;
    if (!qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // With its own render thread on Wine's OpenGL, the app never ends after its window closes.
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
}
