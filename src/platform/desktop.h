#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The desktop around the window: the file browser, the browser and mail program, the clipboard and the
// file system as pages see them.
class Desktop : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QFont fixedFont READ fixedFont CONSTANT)

public:
    static Desktop *create(QQmlEngine *, QJSEngine *);

    // The system's monospace font at the size job logs use.
    QFont fixedFont() const;

    // Shows the folder in the system's file browser, or says in a notice that it could not.
    Q_INVOKABLE void openFolder(const QString &folder) const;
    // Hands a web or mailto address to the program the user set for it, outside the app. False when
    // no program took it.
    Q_INVOKABLE bool openAddress(const QUrl &address) const;
    // A mailto address with a subject, percent-encoded.
    Q_INVOKABLE QUrl mailAddress(const QString &recipient, const QString &subject) const;
    Q_INVOKABLE QString clipboardText() const;
    Q_INVOKABLE void setClipboardText(const QString &text) const;

    Q_INVOKABLE bool fileExists(const QString &path) const;
    // The last component of a path, and the folder that holds it, by the platform's path rules.
    Q_INVOKABLE QString fileName(const QString &path) const;
    Q_INVOKABLE QString folderOf(const QString &path) const;
    // Between the folder dialog's URLs and the paths the settings keep.
    Q_INVOKABLE QUrl folderUrl(const QString &path) const;
    Q_INVOKABLE QString localPath(const QUrl &url) const;

private:
    Desktop() = default;
};
