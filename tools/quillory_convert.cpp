// quillory-convert: converts raw live-chat files the way the app does, from the command line.

#include "platform/package_info.h"
#include "services/chat_converter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr int badUsage = 2;

const QString usageLine = u"usage: quillory-convert [--format csv|text] FILE..."_s;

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
        "line of its own. A file that cannot be read, is not valid UTF-8 or whose output cannot be written is\n"
        "reported on standard error and skipped; the exit status is then 1."_s);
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
    QTextStream err(stderr);
    int status = 0;
    for (const QString &file : files) {
        try {
            out << *ChatConverter::convertNow(format, file) << '\n';
            out.flush();
        } catch (const ConversionError &error) {
            err << "quillory-convert: " << oneLine(error.message()) << '\n';
            err.flush();
            status = 1;
        }
    }
    return status;
}
