// quillory-convert: converts raw live-chat files the way the app does, from the command line.

#include "platform/package_info.h"
#include "services/chat_converter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr int badUsage = 2;

const QString usageLine = u"usage: quillory-convert [--format csv|text] [--] FILE..."_s;

int usageError(const QString &problem)
{
    QTextStream err(stderr);
    err << "quillory-convert: " << problem << '\n' << usageLine << '\n';
    return badUsage;
}

QString oneLine(QString text)
{
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

void tell(const QString &message)
{
    QTextStream err(stderr);
    err << "quillory-convert: " << oneLine(message) << '\n';
}

// Why a file is not a raw chat to convert, or nothing when it may be one. Run over "*", the tool meets
// its own outputs and yt-dlp's video details beside the chats.
std::optional<QString> notAChat(const QString &file)
{
    if (!file.endsWith(u".json"_s, Qt::CaseInsensitive))
        return u"not a .json file"_s;
    if (file.endsWith(u".info.json"_s, Qt::CaseInsensitive))
        return u"yt-dlp's video details, not a chat"_s;
    return std::nullopt;
}

// One name for each file, however the command line spelled it.
QString fileKey(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
#ifdef Q_OS_WIN
    return absolute.toCaseFolded();
#else
    return absolute;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"quillory-convert"_s);
    QCoreApplication::setApplicationVersion(Package::productVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Converts yt-dlp live-chat files (\".live_chat.json\") into a CSV table or a readable transcript,\n"
        "exactly as Quillory does after a download. Each output is written beside its input, named after it\n"
        "with \".chat.csv\" or \".chat.txt\" in place of \".live_chat.json\", and its path is printed on a\n"
        "line of its own; a file without chat messages gives a result without any, and a warning.\n"
        "Files not named \".json\", and yt-dlp's \".info.json\" video details, are skipped with a warning.\n"
        "A file that cannot be read, is not valid UTF-8, whose output cannot be written or whose output\n"
        "another file of the same call has written is reported on standard error and skipped; the exit\n"
        "status is then 1, as it is when no file was converted at all.\n"
        "Put \"--\" before file names that start with \"-\"."_s);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption formatOption(u"format"_s, u"The output form: csv (the default) or text."_s,
                                          u"csv|text"_s, u"csv"_s);
    parser.addOption(formatOption);
    parser.addPositionalArgument(u"FILE"_s, u"Raw live-chat files to convert."_s, u"FILE..."_s);

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption))
        parser.showHelp(0);
    if (parser.isSet(versionOption))
        parser.showVersion();

    const QString formatName = parser.value(formatOption);
    ChatFormat::Value format;
    if (formatName == u"csv")
        format = ChatFormat::Csv;
    else if (formatName == u"text")
        format = ChatFormat::ReadableText;
    else
        return usageError(u"unknown format \"%1\"; use csv or text"_s.arg(formatName));

    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return usageError(u"no files given"_s);

    QTextStream out(stdout);
    int status = 0;
    int converted = 0;
    QHash<QString, QString> writtenFrom; // each output of this call, and the input it came from
    for (const QString &file : files) {
        if (const auto reason = notAChat(file)) {
            tell(u"warning: skipped %1: %2"_s.arg(file, *reason));
            continue;
        }
        const QString target = ChatConverter::outputPath(format, file);
        if (const auto earlier = writtenFrom.constFind(fileKey(target)); earlier != writtenFrom.cend()) {
            tell(u"skipped %1: its output %2 was already written from %3"_s.arg(file, target, *earlier));
            status = 1;
            continue;
        }
        try {
            const ConvertedChat result = *ChatConverter::convertNow(format, file);
            writtenFrom.insert(fileKey(result.path), file);
            ++converted;
            out << result.path << '\n';
            out.flush();
            if (result.messages == 0)
                tell(u"warning: %1 holds no chat messages, so %2 has none"_s.arg(file, result.path));
        } catch (const ConversionError &error) {
            tell(error.message());
            status = 1;
        }
    }
    if (converted == 0 && status == 0) {
        tell(u"no file was converted"_s);
        status = 1;
    }
    return status;
}
