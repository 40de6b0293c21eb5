#include "run_record.h"

#include "core/debug_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

const QString workingFolderKey = u"workingFolder"_s;
const QString partialFilesKey = u"partialFiles"_s;
const QString recordSuffix = u".json"_s;
const QString lockSuffix = u".lock"_s;
// ChildProcesses names its working folders so; a record that names anything else is not followed.
const QString workingFolderPrefix = u"quillory-"_s;
const QString partialSuffix = u".part"_s;

std::unique_ptr<QLockFile> lockOf(const QString &folder, const QString &name)
{
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(name + lockSuffix));
    // A run may last for days: only a holder that is gone makes a lock stale, never its age.
    lock->setStaleLockTime(0);
    return lock;
}

bool removeWorkingFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink() || !info.fileName().startsWith(workingFolderPrefix))
        return false;
    return QDir(path).removeRecursively();
}

bool removePartialFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || !path.endsWith(partialSuffix))
        return false;
    return QFile::remove(path);
}

} // namespace

RunRecord::RunRecord(const QString &folder)
    : m_folder(folder)
    , m_name(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

RunRecord::~RunRecord()
{
    if (!m_lock)
        return;
    QFile::remove(QDir(m_folder).filePath(m_name + recordSuffix));
    m_lock->unlock();
}

QStringList RunRecord::sweep(const QString &folder)
{
    QStringList removed;
    const QDir dir(folder);
    for (const QString &file : dir.entryList({u"*"_s + recordSuffix}, QDir::Files)) {
        const QString name = file.chopped(recordSuffix.size());
        const std::unique_ptr<QLockFile> lock = lockOf(folder, name);
        if (!lock->tryLock(0))
            continue; // that run is still working
        QFile record(dir.filePath(file));
        const QJsonObject entries =
            record.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(record.readAll()).object() : QJsonObject();
        record.close();
        const QString workingFolder = entries.value(workingFolderKey).toString();
        if (!workingFolder.isEmpty() && removeWorkingFolder(workingFolder))
            removed.append(workingFolder);
        for (const QJsonValue &partial : entries.value(partialFilesKey).toArray()) {
            if (removePartialFile(partial.toString()))
                removed.append(partial.toString());
        }
        record.remove();
        lock->unlock();
    }
    if (!removed.isEmpty())
        debugLog(u"RunRecord: removed what an app that did not end tidily left behind: "_s + removed.join(u", "_s));
    return removed;
}

void RunRecord::setWorkingFolder(const QString &path)
{
    m_workingFolder = path;
    write();
}

void RunRecord::addPartialFile(const QString &path)
{
    if (m_partialFiles.contains(path))
        return;
    m_partialFiles.append(path);
    write();
}

void RunRecord::removePartialFiles(const QStringList &paths)
{
    const qsizetype before = m_partialFiles.size();
    m_partialFiles.removeIf([&paths](const QString &path) { return paths.contains(path); });
    if (m_partialFiles.size() != before)
        write();
}

void RunRecord::write()
{
    if (m_broken)
        return;
    const auto giveUp = [this](const QString &reason) {
        m_broken = true;
        debugLog(u"RunRecord.write failed (non-fatal): "_s + reason);
    };
    if (!m_lock) {
        if (!QDir().mkpath(m_folder))
            return giveUp(u"cannot create "_s + m_folder);
        auto lock = lockOf(m_folder, m_name);
        if (!lock->tryLock(0))
            return giveUp(u"cannot lock "_s + lock->fileName());
        m_lock = std::move(lock);
    }
    QJsonArray partials;
    for (const QString &path : std::as_const(m_partialFiles))
        partials.append(path);
    const QJsonObject entries{{workingFolderKey, m_workingFolder}, {partialFilesKey, partials}};
    QSaveFile record(QDir(m_folder).filePath(m_name + recordSuffix));
    if (!record.open(QIODevice::WriteOnly) || record.write(QJsonDocument(entries).toJson(QJsonDocument::Compact)) < 0
        || !record.commit())
        giveUp(record.fileName() + u": "_s + record.errorString());
}
