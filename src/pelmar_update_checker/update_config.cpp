#include "update_config.h"

#include <QUrl>

using namespace Qt::StringLiterals;

QString UpdateConfig::versionJsonUrl() const
{
    // The storage endpoint takes the object's whole name as one path segment, so every "/" in it is
    // encoded; apart from the unreserved characters, "!*'()" stay as they are.
    const QByteArray objectName =
        QUrl::toPercentEncoding(u"releases/"_s + appSlug + u"/version.json"_s, "!*'()");
    return storageOrigin + u"/v0/b/"_s + storageBucket + u"/o/"_s + QString::fromLatin1(objectName)
           + u"?alt=media"_s;
}
