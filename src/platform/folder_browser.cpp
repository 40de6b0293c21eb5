#include "folder_browser.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

std::atomic<QtMessageHandler> passOn{nullptr};

// Qt Labs Platform reports on standard error that it found no platform dialog and would need Qt
// Widgets. For this app that is the case its own dialog is for, not a fault.
void dropMissingDialogReport(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg && message.contains(u"Qt Labs Platform requires Qt Widgets"_s))
        return;
    if (const QtMessageHandler handler = passOn.load())
        handler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

QString quoted(const QString &name)
{
    return u"“"_s + name + u"”"_s;
}

QString clean(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

} // namespace

FolderBrowser *FolderBrowser::create(QQmlEngine *, QJSEngine *)
{
    return new FolderBrowser;
}

bool FolderBrowser::openSystemDialog(QObject *dialog) const
{
    if (!dialog)
        return false;
    passOn = qInstallMessageHandler(dropMissingDialogReport);
    QMetaObject::invokeMethod(dialog, "open");
    qInstallMessageHandler(passOn.exchange(nullptr));
    return dialog->property("visible").toBool();
}

QString FolderBrowser::startFolder(const QString &wanted) const
{
    if (!wanted.trimmed().isEmpty()) {
        QString folder = QFileInfo(clean(wanted)).absoluteFilePath();
        while (!folder.isEmpty()) {
            if (QFileInfo(folder).isDir())
                return QDir::toNativeSeparators(folder);
            const QString up = QFileInfo(folder).path();
            folder = up != folder ? up : QString();
        }
    }
    return QDir::toNativeSeparators(QDir::homePath());
}

QString FolderBrowser::parentFolder(const QString &folder) const
{
    QDir dir(clean(folder));
    if (dir.isRoot() || !dir.cdUp())
        return {};
    return QDir::toNativeSeparators(dir.absolutePath());
}

QString FolderBrowser::resolveFolder(const QString &current, const QString &typed) const
{
    QString path = QDir::fromNativeSeparators(typed.trimmed());
    if (path == u"~"_s || path.startsWith(u"~/"_s))
        path = QDir::homePath() + path.mid(1);
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(clean(current)).absoluteFilePath(path)));
}

QString FolderBrowser::openError(const QString &folder) const
{
    const QFileInfo info(clean(folder));
    if (!info.isDir())
        return u"There is no folder "_s + quoted(QDir::toNativeSeparators(info.filePath())) + u"."_s;
    if (!info.isReadable() || !info.isExecutable())
        return u"You have no permission to open "_s + quoted(info.fileName()) + u"."_s;
    return {};
}

MadeFolder FolderBrowser::makeFolder(const QString &parent, const QString &name) const
{
    const auto failed = [](const QString &error) { return MadeFolder{{}, error}; };
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return failed(u"Type a name for the new folder."_s);
    if (trimmed == u"."_s || trimmed == u".."_s)
        return failed(quoted(trimmed) + u" cannot be a folder name."_s);
#ifdef Q_OS_WIN
    const QString forbidden = u"\\/:*?\"<>|"_s;
#else
    const QString forbidden = u"/"_s;
#endif
    for (const QChar c : forbidden) {
        if (trimmed.contains(c))
            return failed(u"A folder name cannot contain "_s + quoted(QString(c)) + u"."_s);
    }
    const QString path = QDir(clean(parent)).filePath(trimmed);
    const QString taken = quoted(trimmed) + u" already exists here."_s;
    if (QFileInfo::exists(path))
        return failed(taken);

    // The standard library, unlike QDir::mkdir, says why a folder could not be made.
    std::error_code error;
    const bool made = std::filesystem::create_directory(std::filesystem::path(path.toStdU16String()), error);
    if (error) {
        return failed(u"Could not make the folder "_s + quoted(trimmed) + u": "_s
                      + QString::fromLocal8Bit(error.message()) + u"."_s);
    }
    if (!made)
        return failed(taken);
    return {QDir::toNativeSeparators(path), {}};
}
