#include "desktop.h"

#include "core/notices.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJSEngine>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

Desktop *Desktop::create(QQmlEngine *, QJSEngine *)
{
    return new Desktop;
}

QFont Desktop::fixedFont() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(11.5 * 72.0 / 96.0); // 11.5 logical pixels
    return font;
}

void Desktop::openFolder(const QString &folder) const
{
    // Linux's shell answers yes as soon as the file browser starts, even for a folder that is gone.
    if (!QFileInfo(folder).isDir() || !QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        Notices::instance()->show(u"Could not open "_s + folder);
}

bool Desktop::openAddress(const QUrl &address) const
{
    return address.isValid() && QDesktopServices::openUrl(address);
}

QUrl Desktop::mailAddress(const QString &recipient, const QString &subject) const
{
    QUrl address;
    address.setScheme(u"mailto"_s);
    address.setPath(recipient);
    QUrlQuery query;
    query.addQueryItem(u"subject"_s, subject);
    address.setQuery(query);
    return address;
}

QString Desktop::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

void Desktop::setClipboardText(const QString &text) const
{
    QGuiApplication::clipboard()->setText(text);
}

bool Desktop::fileExists(const QString &path) const
{
    return QFileInfo(path).isFile();
}

QString Desktop::fileName(const QString &path) const
{
    return QFileInfo(QDir::fromNativeSeparators(path)).fileName();
}

QString Desktop::folderOf(const QString &path) const
{
    return QDir::toNativeSeparators(QFileInfo(QDir::fromNativeSeparators(path)).path());
}

QUrl Desktop::folderUrl(const QString &path) const
{
    return QUrl::fromLocalFile(path);
}

QString Desktop::localPath(const QUrl &url) const
{
    return QDir::toNativeSeparators(url.toLocalFile());
}
