// A stand-in for yt-dlp.exe in the Windows tests, built with them: the download scenarios of tests/fake_ytdlp,
// --version and -U, with real Windows processes (a stream whose yt-dlp runs as two processes, as the one-file
// yt-dlp.exe does, included), honouring only the command lines Quillory runs. Any other command line is
// printed to standard error with exit code 99. Not here: the channel look-ups and what needs POSIX (a stop by
// SIGTERM, a named pipe as the chat file).
//
// FAKE_YTDLP_STATE names a folder, used as the Linux stand-in uses it: "runs.jsonl" gets every run's
// arguments, "processes.txt" its process id, a tab and its working folder ("child" for the second
// process); "--version" answers the file "version" and waits while "hold-version" is there; "-U" plays
// the answer that "update" names; the "partial" scenario waits for "release". The chat file is the fixture
// QUILLORY_CHAT_FIXTURE, or the file that the link's "chat" parameter names.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::wstring> downloadOptions{L"--skip-download", L"--no-warnings", L"--newline",
                                                L"--write-subs", L"--sub-langs", L"live_chat",
                                                L"--no-playlist", L"--encoding", L"utf-8"};
const std::wstring outputTemplate = L"%(title)s [%(id)s].%(ext)s";
const std::wstring defaultTitle = L"Nocna rozmowa o sieciach \u2014 na \u017cywo";

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring wide(const std::string &text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size);
    return result;
}

// Bytes to a standard stream exactly as given, flushed at once.
void out(const std::string &bytes, FILE *stream = stdout)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

// One line to a standard stream, flushed at once as yt-dlp does with --newline.
void emit(const std::wstring &line, FILE *stream = stdout, const char *end = "\n")
{
    out(utf8(line) + end, stream);
}

void error(const std::wstring &text)
{
    emit(L"ERROR: " + text, stderr);
}

std::wstring environment(const wchar_t *name)
{
    wchar_t buffer[32768];
    const DWORD length = GetEnvironmentVariableW(name, buffer, DWORD(std::size(buffer)));
    return length > 0 && length < std::size(buffer) ? std::wstring(buffer, length) : std::wstring();
}

void appendTo(const std::wstring &path, const std::string &bytes)
{
    std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::app);
    file << bytes;
}

std::string readAll(const std::wstring &path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void recordProcess(DWORD id, const std::wstring &folder)
{
    const std::wstring state = environment(L"FAKE_YTDLP_STATE");
    if (!state.empty())
        appendTo(state + L"\\processes.txt", std::to_string(id) + "\t" + utf8(folder) + "\n");
}

std::wstring percentDecoded(const std::wstring &text)
{
    std::string bytes;
    const std::string raw = utf8(text);
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size()) {
            bytes += char(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += raw[i] == '+' ? ' ' : raw[i];
        }
    }
    return wide(bytes);
}

struct Download
{
    bool writeInfo = false;
    std::wstring folder; // the template's folder, yt-dlp's "%%" read as "%"
    std::wstring url;
    std::wstring videoId;
    std::map<std::wstring, std::wstring> params;

    std::wstring title() const { return params.count(L"title") ? params.at(L"title") : defaultTitle; }
    std::wstring path(const std::wstring &ext) const
    {
        if (params.count(L"name"))
            return folder + L"\\" + params.at(L"name");
        return folder + L"\\" + title() + L" [" + videoId + L"]." + ext;
    }
    std::wstring chatPath() const { return path(L"live_chat.json"); }
};

bool parseDownload(const std::vector<std::wstring> &args, Download &run)
{
    const size_t count = downloadOptions.size();
    if ((args.size() != count + 3 && args.size() != count + 4)
        || !std::equal(downloadOptions.begin(), downloadOptions.end(), args.begin()))
        return false;
    run.writeInfo = args.size() == count + 4;
    if (run.writeInfo && args[count] != L"--write-info-json")
        return false;
    const size_t rest = args.size() - 3;
    const std::wstring &option = args[rest], &outputPath = args[rest + 1];
    run.url = args[rest + 2];
    const size_t slash = outputPath.find_last_of(L"\\/");
    const bool absolute = outputPath.size() > 2 && outputPath[1] == L':';
    if (option != L"--output" || slash == std::wstring::npos || !absolute
        || outputPath.substr(slash + 1) != outputTemplate)
        return false;
    run.folder = outputPath.substr(0, slash);
    for (size_t at = run.folder.find(L"%%"); at != std::wstring::npos; at = run.folder.find(L"%%", at + 1))
        run.folder.erase(at, 1);
    const size_t query = run.url.find(L'?');
    if (query != std::wstring::npos) {
        std::wstringstream pairs(run.url.substr(query + 1));
        for (std::wstring pair; std::getline(pairs, pair, L'&');) {
            const size_t equals = pair.find(L'=');
            if (equals != std::wstring::npos)
                run.params[pair.substr(0, equals)] = percentDecoded(pair.substr(equals + 1));
        }
    }
    run.videoId = run.params.count(L"v") ? run.params[L"v"] : std::wstring();
    return true;
}

std::string chatBytes(const Download &run)
{
    return readAll(run.params.count(L"chat") ? run.params.at(L"chat") : wide(QUILLORY_CHAT_FIXTURE));
}

void fetchInfo(const Download &run)
{
    emit(L"[youtube] Extracting URL: " + run.url);
    emit(L"[youtube] " + run.videoId + L": Downloading webpage");
    emit(L"[youtube] " + run.videoId + L": Downloading android player API JSON");
}

std::wstring startChat(const Download &run)
{
    emit(L"[info] " + run.videoId + L": Downloading subtitles: live_chat");
    emit(L"[info] Writing video subtitles to: " + run.chatPath());
    emit(L"[youtube_live_chat_replay] Downloading live chat");
    emit(L"[youtube_live_chat_replay] Total fragments: unknown (live)");
    emit(L"[download] Destination: " + run.chatPath());
    return run.chatPath();
}

void completeChat(const std::wstring &path)
{
    MoveFileExW((path + L".part").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    const double kib = double(readAll(path).size()) / 1024;
    wchar_t line[128];
    std::swprintf(line, std::size(line), L"[download] 100%% of  %.2fKiB in 00:00:01 at 98.00KiB/s", kib);
    emit(line);
}

// Announces and writes the live-chat file (and the metadata file when asked for).
int writeChat(const Download &run, const std::string &bytes, const char *progressEnd = "\n")
{
    const std::wstring path = startChat(run);
    emit(L"[download] 42.17KiB at  1.02MiB/s (00:00)", stdout, progressEnd);
    emit(L"[download] 103.56KiB at  1.48MiB/s (00:00)", stdout, progressEnd);
    appendTo(path + L".part", bytes);
    completeChat(path);
    if (run.writeInfo) {
        const std::wstring info = run.path(L"info.json");
        emit(L"[info] Writing video metadata as JSON to: " + info);
        appendTo(info, "{\"id\": \"" + utf8(run.videoId) + "\", \"title\": \"" + utf8(run.title()) + "\"}");
    }
    return 0;
}

// Blocks until the test creates the file "release" in the state folder; gives up after a minute.
bool waitForRelease()
{
    const std::wstring release = environment(L"FAKE_YTDLP_STATE") + L"\\release";
    for (int i = 0; i < 1200; ++i) {
        if (GetFileAttributesW(release.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(50);
    }
    return false;
}

int ok(const Download &run)
{
    fetchInfo(run);
    return writeChat(run, chatBytes(run));
}

int failing(const Download &run, const std::wstring &message)
{
    fetchInfo(run);
    error(L"[youtube] " + run.videoId + L": " + message);
    return 1;
}

int privateVideo(const Download &run)
{
    return failing(run, L"Video unavailable. This video is private");
}

int unavailable(const Download &run)
{
    return failing(run, L"Video unavailable");
}

int botcheck(const Download &run)
{
    return failing(run, L"Sign in to confirm you\u2019re not a bot. Use --cookies-from-browser or --cookies for the "
                        L"authentication.");
}

int outdated(const Download &run)
{
    return failing(run, L"Unable to extract yt initial data; please report this issue on  "
                        L"https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. "
                        L"Confirm you are on the latest version using  yt-dlp -U");
}

int newestError(const Download &run)
{
    fetchInfo(run);
    error(L"[youtube] " + run.videoId + L": Private video");
    emit(L"[youtube] " + run.videoId + L": Retrying with another client");
    error(L"Unable to download video subtitles for 'live_chat': HTTP Error 404: Not Found");
    return 1;
}

int exitCode(const Download &run)
{
    fetchInfo(run);
    emit(L"WARNING: [youtube] " + run.videoId + L": nsig extraction failed: You may experience throttling", stderr);
    return run.params.count(L"code") ? std::stoi(run.params.at(L"code")) : 2;
}

int noChat(const Download &run)
{
    fetchInfo(run);
    emit(L"[info] " + run.videoId + L": There are no subtitles for the requested languages");
    return 0;
}

int badBytes(const Download &run)
{
    fetchInfo(run);
    out("[youtube] bad bytes \xff\xfe here\n");
    // One character split over two writes, each flushed on its own.
    out("[youtube] split \xc5");
    Sleep(50);
    out("\xbc character\n");
    return writeChat(run, chatBytes(run));
}

int badChat(const Download &run)
{
    fetchInfo(run);
    return writeChat(run, "{\"replayChatItemAction\": {\"actions\": []}, \"note\": \"\xff\xfe\"}\n");
}

int lineEnds(const Download &run)
{
    out("[youtube] line ends: Downloading webpage\r\n[download]   1.00KiB at  1.00KiB/s (00:01)\r");
    Sleep(50);
    // This line feed ends the line above together with its carriage return.
    out("\n[download]   2.00KiB at  2.00KiB/s (00:01)\r[download]   3.00KiB at  3.00KiB/s (00:01)\r");
    out("\r\n");
    out("   \n");
    writeChat(run, chatBytes(run), "\r");
    out("WARNING: last words without a line end", stderr);
    return 0;
}

// Half of the chat, then the gate (where a test cancels it) before the rest; with "fail" it fails there.
int partial(const Download &run)
{
    fetchInfo(run);
    const std::wstring path = startChat(run);
    const std::string bytes = chatBytes(run);
    appendTo(path + L".part", bytes.substr(0, bytes.size() / 2));
    emit(L"[download] Downloading fragment 1");
    if (run.params.count(L"fail")) {
        error(L"Unable to download video subtitles for 'live_chat': HTTP Error 500: Internal Server Error");
        return 1;
    }
    if (!waitForRelease())
        return 1;
    appendTo(path + L".part", bytes.substr(bytes.size() / 2));
    completeChat(path);
    return 0;
}

// Writes the chat, but names it as yt-dlp.exe does through a pipe in a code page without its letters.
int wrongPath(const Download &run)
{
    fetchInfo(run);
    std::wstring mangled = run.chatPath();
    for (wchar_t &c : mangled) {
        if (c > 0x7f)
            c = L'?';
    }
    emit(L"[info] " + run.videoId + L": Downloading subtitles: live_chat");
    emit(L"[info] Writing video subtitles to: " + mangled);
    emit(L"[youtube_live_chat_replay] Downloading live chat");
    emit(L"[youtube_live_chat_replay] Total fragments: unknown (live)");
    emit(L"[download] Destination: " + mangled);
    appendTo(run.chatPath() + L".part", chatBytes(run));
    MoveFileExW((run.chatPath() + L".part").c_str(), run.chatPath().c_str(), MOVEFILE_REPLACE_EXISTING);
    return 0;
}

int offline(const Download &run)
{
    emit(L"[youtube] Extracting URL: " + run.url);
    emit(L"[youtube] " + run.videoId + L": Downloading webpage");
    emit(L"WARNING: [youtube] Unable to download webpage: <urlopen error [Errno -2] Name or service not known> "
         L"(caused by URLError(gaierror(-2, 'Name or service not known')))",
         stderr);
    error(L"[youtube] " + run.videoId + L": Unable to download API page: <urlopen error [Errno -2] Name or "
          L"service not known> (caused by URLError(gaierror(-2, 'Name or service not known')))");
    return 1;
}

int flood(const Download &run)
{
    fetchInfo(run);
    const int lines = run.params.count(L"lines") ? std::stoi(run.params.at(L"lines")) : 2500;
    for (int fragment = 0; fragment < lines; ++fragment)
        emit(L"[download] fragment " + std::to_wstring(fragment));
    return writeChat(run, chatBytes(run));
}

// A stream that is still live: its chat grows until the stream ends, a minute later.
int stream(const Download &run)
{
    fetchInfo(run);
    const std::wstring path = startChat(run);
    std::vector<std::string> lines;
    std::stringstream chat(chatBytes(run));
    for (std::string line; std::getline(chat, line);)
        lines.push_back(line + "\n");
    for (int fragment = 0; fragment < 600; ++fragment) {
        emit(L"[download] Downloading fragment " + std::to_wstring(fragment));
        appendTo(path + L".part", lines.empty() ? std::string() : lines[size_t(fragment) % lines.size()]);
        Sleep(100);
    }
    completeChat(path);
    return 0;
}

// The one-file yt-dlp.exe unpacks itself and runs as two processes: the second one here just waits.
int tree(const Download &run)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --fake-child";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                       &startup, &child)) {
        recordProcess(child.dwProcessId, L"child");
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    return stream(run);
}

std::wstring stateFile(const wchar_t *name)
{
    const std::wstring state = environment(L"FAKE_YTDLP_STATE");
    return state.empty() ? std::wstring() : state + L"\\" + name;
}

bool exists(const std::wstring &path)
{
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring readState(const wchar_t *name, const std::wstring &fallback)
{
    const std::wstring path = stateFile(name);
    if (!exists(path))
        return fallback;
    std::string text = readAll(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return wide(text);
}

int version()
{
    // A test may hold the answer until it releases the gate.
    if (exists(stateFile(L"hold-version")) && !waitForRelease())
        return 1;
    emit(readState(L"version", L"2023.03.04"));
    return 0;
}

// yt-dlp -U, answered as the state file "update" names (see tests/fake_ytdlp's UPDATE_ANSWERS).
const std::wstring latest = L"2026.10.26";
const std::wstring origin = L" from yt-dlp/yt-dlp";

void labels(const std::wstring &current, const std::wstring &newest = latest)
{
    emit(L"Current version: stable@" + current + origin);
    emit(L"Latest version: stable@" + newest + origin);
}

int update()
{
    const std::wstring current = readState(L"version", L"2023.03.04");
    const std::wstring answer = readState(L"update", L"uptodate");
    const std::wstring hash = L"Current Build Hash: " + std::wstring(64, L'5');
    if (answer.rfind(L"updated", 0) == 0) {
        const size_t colon = answer.find(L':');
        const std::wstring newest = colon == std::wstring::npos ? latest : answer.substr(colon + 1);
        labels(current, newest);
        emit(hash);
        emit(L"Updating to stable@" + newest + origin + L" ...");
        std::ofstream(std::filesystem::path(stateFile(L"version")), std::ios::binary) << utf8(newest) << "\n";
        emit(L"Updated yt-dlp to stable@" + newest + origin);
        return 0;
    }
    const std::wstring offlineAdvice = L"Please try again later or visit  https://github.com/yt-dlp/yt-dlp/releases/latest";
    if (answer == L"uptodate") {
        emit(L"Latest version: stable@" + current + origin);
        emit(L"yt-dlp is up to date (stable@" + current + origin + L")");
        return 0;
    }
    if (answer == L"pip" || answer == L"packagemanager") {
        labels(current);
        error(answer == L"pip" ? L"You installed yt-dlp with pip or using the wheel from PyPi; Use that to update"
                               : L"You installed yt-dlp from a manual build or with a package manager; Use that to update");
    } else if (answer == L"debian") {
        emit(L"Available version: stable@" + latest + L", Current version: stable@" + current);
        error(L"As yt-dlp has been installed via apt, you should use that to update.  If you're on a stable "
              L"release, also check backports.");
    } else if (answer == L"offline") {
        error(L"Unable to obtain version info (<urlopen error [Errno -3] Temporary failure in name resolution>); "
              + offlineAdvice);
    } else if (answer == L"offlineold") {
        error(L"Unable to obtain version info; " + offlineAdvice);
    } else if (answer == L"denied") {
        labels(current);
        emit(hash);
        emit(L"Updating to stable@" + latest + origin + L" ...");
        error(L"Unable to write to /opt/yt-dlp/yt-dlp; try running as administrator");
    } else {
        error(L"fake yt-dlp: no update answer named " + answer);
        return 98;
    }
    return 100;
}

std::string jsonString(const std::wstring &text)
{
    std::string json = "\"";
    for (const char c : utf8(text)) {
        if (c == '"' || c == '\\')
            json += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

// Every run's arguments, as one JSON array a line in "runs.jsonl".
void recordRun(const std::vector<std::wstring> &args)
{
    const std::wstring path = stateFile(L"runs.jsonl");
    if (path.empty())
        return;
    std::string line = "[";
    for (size_t i = 0; i < args.size(); ++i)
        line += (i ? ", " : "") + jsonString(args[i]);
    appendTo(path, line + "]\n");
}

// Like yt-dlp, the options of a "yt-dlp.conf" in the working folder come first; "--exec CMD" runs CMD
// through the command interpreter. Gives the exit code for an option it does not know, or 0.
int applyConfig()
{
    std::wstringstream options(wide(readAll(L"yt-dlp.conf")));
    for (std::wstring option; options >> option;) {
        if (option != L"--exec") {
            emit(L"fake yt-dlp: unknown option in yt-dlp.conf: " + option, stderr);
            return 99;
        }
        std::wstring command;
        std::getline(options, command);
        _wsystem(command.c_str());
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    // The bytes go out as written, as the Linux stand-in's do: line ends are part of the scenarios.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const std::vector<std::wstring> args(argv + 1, argv + argc);
    if (args == std::vector<std::wstring>{L"--fake-child"}) {
        Sleep(600'000);
        return 0;
    }
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    recordRun(args);
    recordProcess(GetCurrentProcessId(), folder);
    if (const int refused = applyConfig())
        return refused;

    if (args == std::vector<std::wstring>{L"--version"})
        return version();
    if (args == std::vector<std::wstring>{L"-U", L"--encoding", L"utf-8"})
        return update();
    Download run;
    if (parseDownload(args, run)) {
        const std::map<std::wstring, int (*)(const Download &)> scenarios{
            {L"ok", ok}, {L"private", privateVideo}, {L"unavailable", unavailable}, {L"botcheck", botcheck},
            {L"outdated", outdated}, {L"newesterror", newestError}, {L"exitcode", exitCode}, {L"nochat", noChat},
            {L"badbytes", badBytes}, {L"badchat", badChat}, {L"lineends", lineEnds}, {L"stream", stream},
            {L"flood", flood}, {L"tree", tree}, {L"partial", partial}, {L"wrongpath", wrongPath},
            {L"offline", offline}};
        const auto scenario = scenarios.find(run.videoId);
        if (scenario != scenarios.end())
            return scenario->second(run);
        emit(L"ERROR: [youtube] " + run.videoId + L": the fake yt-dlp has no scenario of this name", stderr);
        return 98;
    }
    std::wstring line = L"fake yt-dlp: unexpected arguments:";
    for (const std::wstring &arg : args)
        line += L" [" + arg + L"]";
    emit(line, stderr);
    return 99;
}
