/*
 * Turns a parsed version.json object into a RemoteVersionInfo that keeps only the Windows build
 * numbers and the two installer addresses. Every key goes through valueOf, which treats a missing
 * or null key as empty and throws UpdateError on a wrong type. Keys that are not kept are still
 * read so their types are checked.
 */
#include "remote_version_info.h"

#include "update_error.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QJsonValue valueOf(const QJsonObject &json, const QString &key, QJsonValue::Type type, const char *typeName)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (value.type() != type)
        throw UpdateError(u"version.json: \""_s + key + u"\" is not a "_s + QLatin1String(typeName));
    return value;
}

qint64 integer(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = valueOf(json, key, QJsonValue::Double, "number");
    // Toward zero, and kept within range so that an absurd number cannot overflow.
    const double whole = std::trunc(value.toDouble(0));
    // double(max) rounds up to 2^63, which qint64 cannot hold; half of it rounds to 2^62 and
    // converts back exactly, so 1e30 becomes 2^62.
    constexpr double limit = double(std::numeric_limits<qint64>::max() / 2);
    return qint64(std::clamp(whole, -limit, limit));
}

QString text(const QJsonObject &json, const QString &key)
{
    // A missing or null key yields an empty string.
    return valueOf(json, key, QJsonValue::String, "string").toString();
}

} // namespace

RemoteVersionInfo RemoteVersionInfo::fromJson(const QJsonObject &json)
{
    RemoteVersionInfo info;
    info.windowsBuildNumber = integer(json, u"windowsBuildNumber"_s);
    info.minWindowsBuild = integer(json, u"minWindowsBuild"_s);
    info.windowsInstallerUrl = text(json, u"windowsInstallerUrl"_s);
    info.apkUrl = text(json, u"apkUrl"_s);
    // Read only so that a wrong type fails the check, as it would for the keys above.
    for (const QString &key : {u"webBuildNumber"_s, u"minWebBuild"_s, u"androidBuildNumber"_s, u"minAndroidBuild"_s})
        integer(json, key);
    for (const QString &key : {u"androidVersion"_s, u"iosAppStoreId"_s, u"releaseNotes"_s})
        text(json, key);
    return info;
}
