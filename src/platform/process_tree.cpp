#include "process_tree.h"

#include <QProcess>

using namespace Qt::StringLiterals;

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <vector>

#ifndef PROC_THREAD_ATTRIBUTE_JOB_LIST // Windows 10 on; older SDK headers lack the name
#define PROC_THREAD_ATTRIBUTE_JOB_LIST 0x0002000D
#endif
#else
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

// The job, and the start-up data that puts the process into it as it is created: assigning it after the
// start would leave the moment in which yt-dlp.exe may already have started its second process. The
// attribute list names only the job, so one list serves every start of the process.
struct ProcessTree::Job
{
    HANDLE handle = nullptr;
    std::vector<char> attributes;
    STARTUPINFOEXW startupInfo{};
    bool attributesReady = false;

    LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data()); }
};

namespace {

QString lastError(const char *what)
{
    return QString::fromLatin1(what) + u": "_s + qt_error_string(int(GetLastError()));
}

} // namespace

ProcessTree::ProcessTree(QProcess &process)
    : QObject(&process)
    , m_process(process)
    , m_job(new Job)
{
    m_job->handle = CreateJobObjectW(nullptr, nullptr);
    if (!m_job->handle) {
        m_failure = lastError("CreateJobObject");
        return;
    }
    // Without kill-on-close the job would not end the tree with the app: no use starting in it.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(m_job->handle, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        m_failure = lastError("SetInformationJobObject");
        return;
    }

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    m_job->attributes.assign(size, 0);
    if (!InitializeProcThreadAttributeList(m_job->list(), 1, 0, &size)) {
        m_failure = lastError("InitializeProcThreadAttributeList");
        return;
    }
    m_job->attributesReady = true;
    if (!UpdateProcThreadAttribute(m_job->list(), 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, &m_job->handle,
                                   sizeof(HANDLE), nullptr, nullptr)) {
        m_failure = lastError("UpdateProcThreadAttribute");
        return;
    }

    process.setCreateProcessArgumentsModifier([job = m_job](QProcess::CreateProcessArguments *arguments) {
        job->startupInfo.StartupInfo = *arguments->startupInfo;
        job->startupInfo.StartupInfo.cb = sizeof(STARTUPINFOEXW);
        job->startupInfo.lpAttributeList = job->list();
        arguments->startupInfo = &job->startupInfo.StartupInfo;
        arguments->flags |= EXTENDED_STARTUPINFO_PRESENT;
    });
}

ProcessTree::~ProcessTree()
{
    // Closing the job's last handle ends whatever is left of the tree.
    if (m_job->handle)
        CloseHandle(m_job->handle);
    if (m_job->attributesReady)
        DeleteProcThreadAttributeList(m_job->list());
    delete m_job;
}

void ProcessTree::signalTree(int)
{
    // A console-less tree has no polite request to answer: it ends at once. The process itself is ended
    // too, in case the job could not be made.
    if (m_job->handle)
        TerminateJobObject(m_job->handle, 1);
    m_process.kill();
}

#else

ProcessTree::ProcessTree(QProcess &process)
    : QObject(&process)
    , m_process(process)
{
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([parent = ::getpid()] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The app may have died before the line above took effect.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

ProcessTree::~ProcessTree() = default;

void ProcessTree::signalTree(int signal)
{
    // Only while the child is not yet reaped: until then its process id, which names the group, is ours.
    const qint64 pid = m_process.processId();
    if (pid <= 0 || m_process.state() == QProcess::NotRunning)
        return;
    if (::kill(-pid_t(pid), signal) != 0)
        ::kill(pid_t(pid), signal);
}

#endif

bool ProcessTree::isReady() const
{
    return m_failure.isEmpty();
}

QString ProcessTree::failure() const
{
    return m_failure;
}

void ProcessTree::terminate()
{
#ifdef Q_OS_WIN
    signalTree(0);
#else
    signalTree(SIGTERM);
#endif
}

void ProcessTree::kill()
{
#ifdef Q_OS_WIN
    signalTree(0);
#else
    signalTree(SIGKILL);
#endif
}
