// A stand-in for yt-dlp.exe in the Windows tests, built with the app: the scenarios of tests/fake_ytdlp that
// need a real Windows process (download, a live stream to cancel, a stream whose yt-dlp runs as two
// processes as the one-file yt-dlp.exe does, --version), honouring only the command lines Quillory runs.
// Any other command line is printed to standard error with exit code 99.
//
// FAKE_YTDLP_STATE names a folder: every run appends its process id, a tab and its working folder to
// "processes.txt" there ("child" for the folder of the second process), and "--version" answers the text
// of a file "version" there when there is one. The chat file is the fixture QUILLORY_CHAT_FIXTURE, or the
// file that the link's "chat" parameter names.
#include <windows.h>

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

// One line to a standard stream, flushed at once as yt-dlp does with --newline.
void emit(const std::wstring &line, FILE *stream = stdout)
{
    const std::string bytes = utf8(line) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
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
    std::wstring folder; // the template's folder, yt-dlp's "%%" read as "%"
    std::wstring url;
    std::wstring videoId;
    std::map<std::wstring, std::wstring> params;

    std::wstring title() const { return params.count(L"title") ? params.at(L"title") : defaultTitle; }
    std::wstring chatPath() const { return folder + L"\\" + title() + L" [" + videoId + L"].live_chat.json"; }
};

bool parseDownload(const std::vector<std::wstring> &args, Download &run)
{
    const size_t count = downloadOptions.size();
    if (args.size() != count + 3 || !std::equal(downloadOptions.begin(), downloadOptions.end(), args.begin()))
        return false;
    const std::wstring &option = args[count], &outputPath = args[count + 1];
    run.url = args[count + 2];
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

int ok(const Download &run)
{
    fetchInfo(run);
    const std::wstring path = startChat(run);
    emit(L"[download] 42.17KiB at  1.02MiB/s (00:00)");
    emit(L"[download] 103.56KiB at  1.48MiB/s (00:00)");
    appendTo(path + L".part", chatBytes(run));
    completeChat(path);
    return 0;
}

int privateVideo(const Download &run)
{
    fetchInfo(run);
    emit(L"ERROR: [youtube] " + run.videoId + L": Video unavailable. This video is private", stderr);
    return 1;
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

int version()
{
    const std::wstring state = environment(L"FAKE_YTDLP_STATE");
    std::string answer = state.empty() ? std::string() : readAll(state + L"\\version");
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r' || answer.back() == ' '))
        answer.pop_back();
    emit(answer.empty() ? L"2023.03.04" : wide(answer));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::vector<std::wstring> args(argv + 1, argv + argc);
    if (args == std::vector<std::wstring>{L"--fake-child"}) {
        Sleep(600'000);
        return 0;
    }
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    recordProcess(GetCurrentProcessId(), folder);

    if (args == std::vector<std::wstring>{L"--version"})
        return version();
    Download run;
    if (parseDownload(args, run)) {
        const std::map<std::wstring, int (*)(const Download &)> scenarios{
            {L"ok", ok}, {L"private", privateVideo}, {L"stream", stream}, {L"tree", tree}};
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
