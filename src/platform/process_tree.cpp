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
#include <sys/syscall.h>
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

namespace {

// A fork that runs no handlers of the app's libraries: the caller is the child of a threaded app.
pid_t forkBare()
{
#if defined(__GLIBC__)
#if __GLIBC_PREREQ(2, 34)
    return ::_Fork();
#endif
#endif
    return ::fork();
}

void closeEveryFile()
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 0u, ~0u, 0u) == 0)
        return;
#endif
    for (int fd = 0; fd < 65536; ++fd)
        ::close(fd);
}

// What yt-dlp starts is orphaned when yt-dlp dies, and PR_SET_PDEATHSIG does not pass to it: it would outlive
// an app that was killed. So the child forks a watchdog into its process group before it becomes yt-dlp. The
// watchdog waits, holding no file of the app's, until its parent (yt-dlp) ends in any way, which includes the
// app's death through yt-dlp's own PR_SET_PDEATHSIG; then it kills the whole group, itself included. Only
// SIGKILL ends it before that: the app's polite stop of the group leaves it to finish the job.
// Called in the child between fork and exec: only async-signal-safe calls.
void forkWatchdog()
{
    const pid_t group = ::getpid();
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, SIGUSR1);
    sigset_t previous;
    // Blocked before the fork, so that a signal that comes early waits for the watchdog.
    ::sigprocmask(SIG_BLOCK, &wake, &previous);
    if (forkBare() != 0) {
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        return;
    }
    closeEveryFile();
    for (const int polite : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE})
        ::signal(polite, SIG_IGN);
    ::prctl(PR_SET_PDEATHSIG, SIGUSR1);
    if (::getppid() == group) {
        while (::sigwaitinfo(&wake, nullptr) < 0) {
        }
    }
    ::kill(-group, SIGKILL);
    ::_exit(0);
}

} // namespace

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
        forkWatchdog();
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
