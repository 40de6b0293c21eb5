#include "download_job_model.h"

#include <algorithm>

int DownloadJobModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant DownloadJobModel::data(const QModelIndex &index, int role) const
{
    if (role != JobRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return QVariant::fromValue(m_jobs.at(index.row()));
}

QHash<int, QByteArray> DownloadJobModel::roleNames() const
{
    return {{JobRole, "job"}};
}

DownloadJob *DownloadJobModel::get(int row) const
{
    return row >= 0 && row < m_jobs.size() ? m_jobs.at(row) : nullptr;
}

void DownloadJobModel::insert(int row, DownloadJob *job)
{
    row = std::clamp(row, 0, count());
    beginInsertRows(QModelIndex(), row, row);
    m_jobs.insert(row, job);
    endInsertRows();
    // What a page checks against the disk depends on the files and the status only; the log may grow
    // a thousand lines a second.
    for (auto changed : {&DownloadJob::statusChanged, &DownloadJob::outputFilesChanged})
        connect(job, changed, this, &DownloadJobModel::bumpRevision);
    Q_EMIT countChanged();
    bumpRevision();
}

void DownloadJobModel::bumpRevision()
{
    ++m_revision;
    Q_EMIT revisionChanged();
}

QList<DownloadJob *> DownloadJobModel::removeIf(const std::function<bool(const DownloadJob *)> &matches)
{
    QList<DownloadJob *> removed;
    // From the end, so that the rows still to visit keep their numbers.
    for (qsizetype row = m_jobs.size() - 1; row >= 0; --row) {
        if (!matches(m_jobs.at(row)))
            continue;
        beginRemoveRows(QModelIndex(), int(row), int(row));
        removed.prepend(m_jobs.takeAt(row));
        endRemoveRows();
        disconnect(removed.first(), nullptr, this, nullptr);
    }
    if (!removed.isEmpty()) {
        Q_EMIT countChanged();
        bumpRevision();
    }
    return removed;
}
