#include "app_services.h"

AppServices::AppServices(SettingsService &settings, const QString &ytDlpAsset)
    : locator(ytDlpAsset)
    , downloads(
          locator, [&settings] { return settings.outputDir(); }, [&settings] { return settings.ytDlpPath(); })
    , channels(locator, [&settings] { return settings.ytDlpPath(); })
    , scope(&settings, &downloads, &channels, &locator)
{
}
