/*
 * Keeps the one process-wide theme mode and maps it to and from the text saved under
 * "pelmar_theme_mode". init reads the saved mode from a PreferenceStore; storeMode then writes
 * each later choice back to it. Before init, or after an init that threw, a mode change happens
 * only in memory. modeChanged is emitted only when the value really changes. QML gets the same
 * singleton through create.
 */
#include "pelmar_theme_service.h"

#include "core/debug_log.h"
#include "platform/preference_store.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

static const QString modeKey = u"pelmar_theme_mode"_s;

namespace PelmarThemeModeX {

PelmarThemeMode::Value fromPrefs(const QString &stored)
{
    // Each name comes from toPrefs, so the two functions cannot disagree. A name in another case,
    // such as "Dark", matches nothing and gives Light.
    for (auto mode : {PelmarThemeMode::Light, PelmarThemeMode::Dark, PelmarThemeMode::Classic,
                      PelmarThemeMode::HighContrast}) {
        if (stored == toPrefs(mode))
            return mode;
    }
    return PelmarThemeMode::Light;
}

QString toPrefs(PelmarThemeMode::Value mode)
{
    // Light breaks out to the shared final return, as does any value outside the enum.
    switch (mode) {
    case PelmarThemeMode::Light:
        break;
    case PelmarThemeMode::Dark:
        return u"dark"_s;
    case PelmarThemeMode::Classic:
        return u"classic"_s;
    case PelmarThemeMode::HighContrast:
        return u"highContrast"_s;
    }
    return u"light"_s;
}

} // namespace PelmarThemeModeX

PelmarThemeService *PelmarThemeService::instance()
{
    static PelmarThemeService *service = new PelmarThemeService;
    return service;
}

PelmarThemeService *PelmarThemeService::create(QQmlEngine *, QJSEngine *)
{
    // The QML engine must not delete the shared instance it is handed.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void PelmarThemeService::init(PreferenceStore &store)
{
    // m_store is set only after open and the read succeed, so a throw from either leaves the store
    // unused.
    store.open();
    const auto stored = store.text(modeKey);
    m_store = &store;
    // With no saved entry the current mode stays as it is.
    if (stored) {
        const auto mode = PelmarThemeModeX::fromPrefs(*stored);
        if (mode != m_mode) {
            m_mode = mode;
            Q_EMIT modeChanged();
        }
    }
}

bool PelmarThemeService::hasStoredMode() const
{
    if (!m_store)
        return false;
    try {
        return m_store->text(modeKey).has_value();
    } catch (const PreferenceError &) {
        return false;
    }
}

void PelmarThemeService::storeMode(PelmarThemeMode::Value mode)
{
    // The mode changes and signals before the write, so a failed write keeps the new mode. The
    // write happens even when the mode is unchanged.
    if (mode != m_mode) {
        m_mode = mode;
        Q_EMIT modeChanged();
    }
    if (m_store)
        m_store->setText(modeKey, PelmarThemeModeX::toPrefs(mode));
}

void PelmarThemeService::setMode(PelmarThemeMode::Value mode)
{
    try {
        storeMode(mode);
    } catch (const PreferenceError &error) {
        // The error ends here. Nothing is rethrown and the caller is not told.
        debugLog(u"PelmarThemeService.setMode failed: "_s + error.message());
    }
}
