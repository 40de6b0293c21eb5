#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The answer to making a folder: its path, or why it could not be made, as a sentence for the user.
class MadeFolder
{
    Q_GADGET
    QML_VALUE_TYPE(madeFolder)
    Q_PROPERTY(QString path MEMBER path CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)

public:
    QString path;
    QString error;
};

// What the folder picker needs from the platform: the system's own folder dialog where there is one,
// and the file system for the app's own dialog where there is none. Paths come and go with the
// platform's separators.
class FolderBrowser : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static FolderBrowser *create(QQmlEngine *, QJSEngine *);

    // Opens a Qt Labs Platform dialog. False when the platform has no dialog of that kind (no GTK or
    // portal theme on Linux), so that the caller shows its own.
    Q_INVOKABLE bool openSystemDialog(QObject *dialog) const;

    // Where a folder dialog asked to start in `wanted` opens: that folder, or the nearest one above
    // it that exists (a chosen folder may have gone since), or the home folder.
    Q_INVOKABLE QString startFolder(const QString &wanted) const;
    // The folder that holds `folder`; "" at the top of the file system.
    Q_INVOKABLE QString parentFolder(const QString &folder) const;
    // What the user typed as a folder, resolved against the folder shown: "~" is the home folder, a
    // relative path lies below `current`. The absolute, clean path; whether it exists is not checked.
    Q_INVOKABLE QString resolveFolder(const QString &current, const QString &typed) const;
    // Why `folder` cannot be shown, or "" when it can be listed.
    Q_INVOKABLE QString openError(const QString &folder) const;
    // Makes the folder `name` (trimmed) in `parent`.
    Q_INVOKABLE MadeFolder makeFolder(const QString &parent, const QString &name) const;

private:
    FolderBrowser() = default;
};
