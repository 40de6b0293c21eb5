#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QLockFile;

// What this run of the app has on disk that only it may remove: its private working folder and the partial
// chat files of the downloads under way. Kept in a small record file while the run lives, so that the next
// start can remove what a run that ended without tidying up (a crash, a kill, a power cut) left behind. A lock
// file beside the record tells a run that is gone from one that still works (another window of the app).
class RunRecord
{
public:
    // folder is where the records of runs live; nothing is written there until there is something to record.
    explicit RunRecord(const QString &folder);
    // The run ends tidily: its record goes.
    ~RunRecord();
    RunRecord(const RunRecord &) = delete;
    RunRecord &operator=(const RunRecord &) = delete;

    // Removes what the records of ended runs name, then those records: a working folder, and partial files
    // that are still there as plain files. Gives the paths removed.
    static QStringList sweep(const QString &folder);

    void setWorkingFolder(const QString &path);
    void addPartialFile(const QString &path);
    void removePartialFiles(const QStringList &paths);

private:
    void write();

    QString m_folder;
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    bool m_broken = false; // the record could not be kept; the run goes on without it
    QString m_workingFolder;
    QStringList m_partialFiles;
};
