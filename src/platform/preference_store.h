#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// A failure to open, read or write the preference file. The message is ready for the debug log.
class PreferenceError : public std::runtime_error
{
public:
    explicit PreferenceError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The per-user key-value store: one JSON object in one file, shared by every service that keeps
// preferences. Values are typed (text, boolean, list of texts); reading a key of another kind throws.
class PreferenceStore
{
public:
    explicit PreferenceStore(const QString &filePath);

    // preferences.json in the per-user configuration folder.
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    // A preference file that could not be read, and where its bytes were kept.
    struct SetAside
    {
        QString keptAs;
        QString problem;
    };

    // Loads the file once; a missing file is an empty store. A file that cannot be read or is not a JSON
    // object is renamed, bytes untouched, to "<name>.broken-<date and time>" beside it, and the store opens
    // empty, so the user's new choices are kept (setAside() then tells where the old file went). Throws
    // PreferenceError only when such a file cannot be set aside; the store then stays closed, so nothing
    // overwrites it.
    void open();
    bool isOpen() const { return m_open; }
    std::optional<SetAside> setAside() const { return m_setAside; }

    std::optional<QString> text(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    // A whole number; a number with a fraction is not one.
    std::optional<int> integer(const QString &key) const;
    std::optional<QStringList> textList(const QString &key) const;

    // Each write replaces the whole file atomically. Throws PreferenceError when it cannot.
    void setText(const QString &key, const QString &value);
    void setBoolean(const QString &key, bool value);
    void setInteger(const QString &key, int value);
    void setTextList(const QString &key, const QStringList &value);

private:
    QJsonValue valueOf(const QString &key) const;
    void write(const QString &key, const QJsonValue &value);

    QString setAsideName() const;

    QString m_filePath;
    QJsonObject m_values;
    bool m_open = false;
    std::optional<SetAside> m_setAside;
};
