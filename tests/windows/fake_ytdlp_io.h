#pragma once

// What the parts of the Windows yt-dlp stand-in share: text between UTF-16 and UTF-8, its standard streams,
// files, and the state folder that FAKE_YTDLP_STATE names.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fake {

inline std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

inline std::wstring wide(const std::string &text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size);
    return result;
}

// Bytes to a standard stream exactly as given, flushed at once.
inline void out(const std::string &bytes, FILE *stream = stdout)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

// One line to a standard stream, flushed at once as yt-dlp does with --newline.
inline void emit(const std::wstring &line, FILE *stream = stdout, const char *end = "\n")
{
    out(utf8(line) + end, stream);
}

inline void error(const std::wstring &text)
{
    emit(L"ERROR: " + text, stderr);
}

inline std::wstring environment(const wchar_t *name)
{
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetEnvironmentVariableW(name, buffer.data(), DWORD(buffer.size()));
    return length > 0 && length < buffer.size() ? std::wstring(buffer.data(), length) : std::wstring();
}

inline bool exists(const std::wstring &path)
{
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Appends, as yt-dlp appends to a ".part" file; false when the system refused the file.
inline bool appendTo(const std::wstring &path, const std::string &bytes)
{
    std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::app);
    file << bytes;
    return bool(file);
}

inline std::string readAll(const std::wstring &path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A file in the state folder; empty without one.
inline std::wstring stateFile(const wchar_t *name)
{
    const std::wstring state = environment(L"FAKE_YTDLP_STATE");
    return state.empty() ? std::wstring() : state + L"\\" + name;
}

// Blocks until the test creates the file "release" in the state folder; gives up after a minute so that no
// run lingers.
inline bool waitForRelease()
{
    const std::wstring release = stateFile(L"release");
    for (int i = 0; i < 1200; ++i) {
        if (exists(release))
            return true;
        Sleep(50);
    }
    return false;
}

// Text as a JSON string, as Python's json.dumps writes it: anything beyond ASCII escaped.
inline std::string jsonString(const std::wstring &text)
{
    std::string json = "\"";
    for (const wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            json += '\\';
            json += char(c);
        } else if (c < 0x20 || c > 0x7e) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            json += escaped;
        } else {
            json += char(c);
        }
    }
    return json + "\"";
}

// How many runs recorded in "runs.jsonl" had url as their last argument, this one included.
inline int runsWithLastArgument(const std::wstring &url)
{
    const std::string ending = jsonString(url) + "]";
    int count = 0;
    std::istringstream runs(readAll(stateFile(L"runs.jsonl")));
    for (std::string line; std::getline(runs, line);) {
        if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
            ++count;
    }
    return count;
}

// The channel commands: the exit code, or nothing when the arguments have none of their shapes.
std::optional<int> channelCommand(const std::vector<std::wstring> &args);

} // namespace fake
