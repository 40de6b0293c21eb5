#pragma once

#include "core/app_scope.h"

// The services of one run, made once and wired as start-up wires them: one locator shared by the
// download and channel services, which read the settings as they are at each use.
struct AppServices
{
    // ytDlpAsset is where the built-in yt-dlp lies; tests point it elsewhere.
    explicit AppServices(SettingsService &settings, const QString &ytDlpAsset = YtDlpLocator::defaultAssetPath());

    YtDlpLocator locator;
    DownloadService downloads;
    ChannelService channels;
    AppScope scope;
};
