#include "preference_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <limits>

PreferenceError::PreferenceError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

PreferenceStore::PreferenceStore(const QString &filePath)
    : m_filePath(filePath)
{
}

QString PreferenceStore::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("preferences.json"));
}

void PreferenceStore::open()
{
    if (m_open)
        return;
    QFile file(m_filePath);
    if (!file.exists()) {
        m_values = {};
        m_open = true;
        return;
    }
    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot read %1: %2").arg(m_filePath, file.errorString());
    } else {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        file.close();
        if (error.error != QJsonParseError::NoError)
            problem = QStringLiteral("%1 is not valid JSON: %2").arg(m_filePath, error.errorString());
        else if (!document.isObject())
            problem = QStringLiteral("%1 does not hold a JSON object").arg(m_filePath);
        else
            m_values = document.object();
    }
    if (!problem.isEmpty()) {
        // Kept as it is for the user to look into, and out of the way, so that new choices are saved.
        const QString keptAs = setAsideName();
        if (!QFile::rename(m_filePath, keptAs))
            throw PreferenceError(problem + QStringLiteral("; it could not be set aside, so nothing is saved"));
        m_values = {};
        m_setAside = SetAside{keptAs, problem};
    }
    m_open = true;
}

QString PreferenceStore::setAsideName() const
{
    const QString stem = m_filePath + QStringLiteral(".broken-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + u'-' + QString::number(n);
    return name;
}

QJsonValue PreferenceStore::valueOf(const QString &key) const
{
    if (!m_open)
        throw PreferenceError(QStringLiteral("the preference store is not open"));
    return m_values.value(key);
}

static PreferenceError wrongKind(const QString &key, const char *expected)
{
    return PreferenceError(QStringLiteral("the value under \"%1\" is not %2").arg(key, QLatin1String(expected)));
}

std::optional<QString> PreferenceStore::text(const QString &key) const
{
    const QJsonValue value = valueOf(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        throw wrongKind(key, "a text");
    return value.toString();
}

std::optional<bool> PreferenceStore::boolean(const QString &key) const
{
    const QJsonValue value = valueOf(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isBool())
        throw wrongKind(key, "a boolean");
    return value.toBool();
}

std::optional<int> PreferenceStore::integer(const QString &key) const
{
    const QJsonValue value = valueOf(key);
    if (value.isUndefined())
        return std::nullopt;
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::trunc(number) || std::abs(number) > std::numeric_limits<int>::max())
        throw wrongKind(key, "a whole number");
    return int(number);
}

std::optional<QStringList> PreferenceStore::textList(const QString &key) const
{
    const QJsonValue value = valueOf(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isArray())
        throw wrongKind(key, "a list of texts");
    QStringList list;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isString())
            throw wrongKind(key, "a list of texts");
        list.append(entry.toString());
    }
    return list;
}

void PreferenceStore::setText(const QString &key, const QString &value)
{
    write(key, value);
}

void PreferenceStore::setBoolean(const QString &key, bool value)
{
    write(key, value);
}

void PreferenceStore::setInteger(const QString &key, int value)
{
    write(key, value);
}

void PreferenceStore::setTextList(const QString &key, const QStringList &value)
{
    write(key, QJsonArray::fromStringList(value));
}

void PreferenceStore::write(const QString &key, const QJsonValue &value)
{
    if (!m_open)
        throw PreferenceError(QStringLiteral("the preference store is not open"));
    // Kept in memory even if the file cannot be written, so the next write carries it.
    m_values.insert(key, value);

    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        throw PreferenceError(QStringLiteral("cannot create %1").arg(folder));
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw PreferenceError(QStringLiteral("cannot write %1: %2").arg(m_filePath, file.errorString()));
    file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    if (!file.commit())
        throw PreferenceError(QStringLiteral("cannot write %1: %2").arg(m_filePath, file.errorString()));
}
