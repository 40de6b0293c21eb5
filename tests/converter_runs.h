#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// Files and runs of quillory-convert and of the Python reference converter, for the converter's tests.
namespace ConverterRuns {

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline Run run(const QString &program, const QStringList &arguments, const QString &folder = QString())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.waitForFinished(-1);
    // A Windows console program ends its text lines with CR LF.
    const auto text = [](QByteArray bytes) { return bytes.replace("\r\n", "\n"); };
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            text(process.readAllStandardOutput()), text(process.readAllStandardError())};
}

inline Run runTool(const QStringList &arguments)
{
    return run(QStringLiteral(QUILLORY_CONVERT_EXE), arguments);
}

inline Run runToolIn(const QString &folder, const QStringList &arguments)
{
    return run(QStringLiteral(QUILLORY_CONVERT_EXE), arguments, folder);
}

// The Python reference runs beside the Linux build's tests only: under Wine the Windows build's tests can
// neither start the host's Python nor hand it their Windows paths.
#ifdef Q_OS_WIN
inline constexpr bool referenceRuns = false;
#else
inline constexpr bool referenceRuns = true;
#endif
inline constexpr const char *noReference = "the Python reference converter runs in the Linux build's tests only";

inline Run runReference(const QStringList &arguments)
{
    return run(QStringLiteral(QUILLORY_PYTHON),
               QStringList{QStringLiteral(QUILLORY_TESTS_DIR "/reference_chat_convert.py")} + arguments);
}

} // namespace ConverterRuns
