#pragma once

#include "download_job.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The download queue as QML sees it, newest first: one row per job, inserted and removed as jobs
// come and go, so a delegate lives as long as its job and follows it through the job's own signals.
class DownloadJobModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the download service")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Goes up whenever a job comes or goes, or a job's status or files change, so that what a page checks
    // against the disk (a file that went missing) is checked again then.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    enum Role { JobRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_jobs.size()); }
    int revision() const { return m_revision; }
    QList<DownloadJob *> jobs() const { return m_jobs; }
    Q_INVOKABLE DownloadJob *get(int row) const;
    // The job's row, or -1.
    Q_INVOKABLE int indexOf(DownloadJob *job) const { return int(m_jobs.indexOf(job)); }

    void prepend(DownloadJob *job) { insert(0, job); }
    // At that row, or last when there are fewer.
    void insert(int row, DownloadJob *job);
    // Removes the matching jobs, keeping the others in order, and returns them.
    QList<DownloadJob *> removeIf(const std::function<bool(const DownloadJob *)> &matches);

Q_SIGNALS:
    void countChanged();
    void revisionChanged();

private:
    void bumpRevision();

    QList<DownloadJob *> m_jobs;
    int m_revision = 0;
};
