// The channel look-ups of the Windows yt-dlp stand-in, as tests/fake_ytdlp plays them: a channel's name and
// id ("--print"), and the streams of its streams tab ("--dump-json"), by scenario.
#include "fake_ytdlp_io.h"

#include <map>
#include <regex>

namespace fake {
namespace {

const std::wstring site = L"https://www.youtube.com";
const std::vector<std::wstring> resolveChannelArgs{L"--flat-playlist", L"--playlist-items", L"0", L"--no-warnings",
                                                    L"--encoding", L"utf-8", L"--print",
                                                    L"playlist:%(channel)s|%(channel_id)s|%(channel_url)s"};
const std::vector<std::wstring> resolveVideoArgs{L"--skip-download", L"--simulate", L"--no-warnings",
                                                  L"--no-playlist", L"--encoding", L"utf-8", L"--print",
                                                  L"%(channel)s|%(channel_id)s|%(channel_url)s"};
const std::vector<std::wstring> listStreamsArgs{L"--flat-playlist", L"--playlist-end", L"20", L"--no-warnings",
                                                 L"--encoding", L"utf-8", L"--dump-json"};

// What a scenario prints: its exit code and both streams, as bytes.
struct Answer
{
    int code = 0;
    std::string stdoutBytes;
    std::string stderrBytes;
};

int play(const Answer &answer)
{
    out(answer.stdoutBytes);
    out(answer.stderrBytes, stderr);
    return answer.code;
}

// Ends at once with an exit code that QProcess reads as a crash, as SIGKILL does on Linux.
[[noreturn]] void crash()
{
    TerminateProcess(GetCurrentProcess(), 0xC0000005);
    ExitProcess(1);
}

bool hasShape(const std::vector<std::wstring> &args, const std::vector<std::wstring> &shape)
{
    return args.size() == shape.size() + 1 && std::equal(shape.begin(), shape.end(), args.begin());
}

std::map<std::string, Answer> channelLines()
{
    const std::string youtube = utf8(site);
    const std::string nasa = "UCLA_DiR1FfKNvjuUpBHmylQ";
    return {
        {"NASA", {0, "NASA|" + nasa + "|" + youtube + "/channel/" + nasa + "\n", ""}},
        {"noname", {0, "|UCnoname|" + youtube + "/@noname\n", ""}},
        {"nourl", {0, "No Url|UCnourl|\n", ""}},
        {"noid", {0, "No Id||" + youtube + "/@noid\n", ""}},
        {"twopieces", {0, "Two Pieces|UCtwo\n", ""}},
        {"pipename", {0, "Rock|Roll|UCpipe|" + youtube + "/@pipename\n", ""}},
        {"preamble",
         {0, "[youtube:tab] Extracting URL: " + youtube + "/@preamble/streams\nDownloading webpage\nFirst|UCfirst|"
                 + youtube + "/@first\nSecond|UCsecond|" + youtube + "/@second\n",
          ""}},
        {"crlf", {0, "Windows Lines|UCcrlf|" + youtube + "/@crlf\r\nOther|UCother|x\r\n", ""}},
        {"padded", {0, "  Padded Name | UCpad | url  \n", ""}},
        {"accent", {0, utf8(L"Caf\u00e9 \u00dcn\u00efcode \u2713|UCaccent|") + youtube + "/@accent\n", ""}},
        {"nothing", {0, "", ""}},
        {"nopipe", {0, "NASA UCLA_DiR1FfKNvjuUpBHmylQ\n", ""}},
        {"notutf8", {0, "Caf\xe9|UCbytes|url\n", ""}},
        {"mixedchannel", {0, "Mixed Streams|mixed|" + youtube + "/@mixedchannel\n", ""}},
        {"nightstudio", {0, "Night Studio|studio|" + youtube + "/@nightstudio\n", ""}},
        {"missing", {1, "", "ERROR: [youtube:tab] @missing: This channel does not exist.\n"}},
        {"failwithline", {2, "Almost|UCalmost|" + youtube + "/@almost\n", "ERROR: something broke late\n"}},
    };
}

int playChannelLine(const std::wstring &key)
{
    if (key == L"gate") {
        if (!waitForRelease())
            return 1;
        out("Gated|UCgate|" + utf8(site) + "/@gate\n");
        return 0;
    }
    if (key == L"crash") {
        out("Crashed|UCcrash|" + utf8(site) + "/@crash\n");
        crash();
    }
    const auto lines = channelLines();
    const auto scenario = lines.find(utf8(key));
    if (scenario == lines.end()) {
        out("ERROR: [youtube] " + utf8(key) + ": fake yt-dlp has no scenario of that name\n", stderr);
        return 1;
    }
    return play(scenario->second);
}

// A listing's line, as json.dumps writes it; title and status are JSON already ("null", a number, a string).
std::string entry(const std::string &id, const std::string &title, const std::string &status)
{
    return "{\"_type\": \"url\", \"ie_key\": \"Youtube\", \"id\": " + id + ", \"url\": \"" + utf8(site)
        + "/watch?v=" + (id.size() >= 2 && id.front() == '"' ? id.substr(1, id.size() - 2) : id)
        + "\", \"title\": " + title + ", \"duration\": 6973.0, \"timestamp\": null, \"live_status\": " + status
        + "}";
}

std::string entry(const std::wstring &id, const std::wstring &title, const std::string &status)
{
    return entry(jsonString(id), jsonString(title), status);
}

std::string lines(const std::vector<std::string> &entries, const std::string &separator = "\n")
{
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i)
        text += (i ? separator : "") + entries[i];
    return text;
}

std::map<std::string, Answer> streamListings()
{
    const std::string isLive = "\"is_live\"", wasLive = "\"was_live\"", upcoming = "\"is_upcoming\"";
    const std::string assorted =
        lines({entry(L"upcoming", L"Starts soon", upcoming), "this line is no JSON",
               entry(L"spaced", L"   Padded title  ", wasLive), "", entry(L"blank", L"   ", isLive), "   ",
               entry("\"notitle\"", "null", "null"), "{\"id\": \"absent\", \"live_status\": \"is_live\"}",
               entry("\"numbertitle\"", "42", isLive), entry("\"listtitle\"", "[\"a\"]", wasLive),
               "{\"title\": \"No id\", \"live_status\": \"is_live\"}", entry(L"", L"Empty id", isLive),
               entry("7", "\"Numeric id\"", wasLive), "[\"an\", \"array\"]", "\"a string\"",
               entry(L"shouting", L"Capital status", "\"IS_LIVE\""),
               entry(L"emoji", L"Best of lofi 2018 \U0001f3b6 beats", "null")},
              "\r\n")
        + "\r" + entry(L"lonecr", L"After a lone CR", isLive) + "\n";
    return {
        {"mixed",
         {0, lines({entry(L"replay1", L"First replay", wasLive), entry(L"live1", L"First live", isLive),
                    entry(L"replay2", L"Second replay", "\"not_live\""), entry(L"live2", L"Second live", isLive)})
                 + "\n",
          ""}},
        {"assorted", {0, assorted, ""}},
        {"studio",
         {0, lines({entry(L"stream", L"Late-night studio session \u2014 live now", isLive),
                    entry(L"ok", L"Building a modular synth from scratch, part 3: filters, envelopes and a patch "
                                 L"that finally sounds like something (with a long Q&A at the end)", wasLive),
                    entry(L"upcoming", L"Sunday listening party", upcoming),
                    entry(L"flood", L"Ambient mix for working late", wasLive)})
                 + "\n",
          ""}},
        // A watched channel: a new replay, a live stream, a replay not ready yet and one announced.
        {"watchlist",
         {0, lines({entry(L"ok", L"Yesterday's stream", wasLive), entry(L"stream", L"On air", isLive),
                    entry(L"notready", L"Just ended", wasLive), entry(L"upcoming", L"Next week", upcoming)})
                 + "\n",
          ""}},
        {"empty", {0, "", ""}},
        {"junk", {0, "not json\n[1, 2]\n{\"title\": \"no id\"}\n", ""}},
        {"notutf8", {0, "{\"id\": \"bytes\", \"title\": \"Caf\xe9\"}\n", ""}},
        {"broken",
         {1, entry(L"partial", L"Printed before failing", isLive) + "\n",
          "ERROR: [youtube:tab] broken: Unable to download API page\n"}},
    };
}

// The handle or channel id of a streams-tab URL on the site.
std::optional<std::wstring> channelTabKey(const std::wstring &url)
{
    static const std::wregex tab(L"https://www\\.youtube\\.com/(?:@([^/]+)|channel/([^/]+))/streams");
    std::wsmatch match;
    if (!std::regex_match(url, match, tab))
        return std::nullopt;
    return match[1].matched ? match[1].str() : match[2].str();
}

// The channel scenario of a video link: its "channel" parameter, else its video id.
std::optional<std::wstring> videoKey(const std::wstring &url)
{
    static const std::wregex channel(L"[?&]channel=([^&#\\s]*)"), video(L"[?&]v=([^&#\\s]*)");
    std::wsmatch match;
    if (std::regex_search(url, match, channel) || std::regex_search(url, match, video))
        return match[1].str();
    return std::nullopt;
}

int listStreams(const std::wstring &url)
{
    static const std::wregex tab(L"https://www\\.youtube\\.com/channel/([^/]*)/streams");
    std::wsmatch match;
    if (!std::regex_match(url, match, tab)) {
        out("ERROR: [youtube:tab] fake yt-dlp: not a channel's streams tab: " + utf8(url) + "\n", stderr);
        return 1;
    }
    const std::wstring key = match[1].str();
    if (key == L"gate") {
        if (!waitForRelease())
            return 1;
        out(entry(L"gated", L"Gated stream", "\"is_live\"") + "\n");
        return 0;
    }
    if (key == L"growing") {
        // Each listing differs from the one before, so a new one can be told from a kept one.
        const std::wstring take = std::to_wstring(runsWithLastArgument(url));
        out(entry(L"take" + take, L"Take " + take, "\"was_live\"") + "\n");
        return 0;
    }
    if (key == L"crash") {
        out(entry(L"crashed", L"Printed before crashing", "\"was_live\"") + "\n");
        crash();
    }
    const auto listings = streamListings();
    const auto scenario = listings.find(utf8(key));
    if (scenario == listings.end()) {
        out("ERROR: [youtube:tab] " + utf8(key) + ": This channel does not exist.\n", stderr);
        return 1;
    }
    return play(scenario->second);
}

} // namespace

std::optional<int> channelCommand(const std::vector<std::wstring> &args)
{
    if (hasShape(args, resolveChannelArgs)) {
        const std::optional<std::wstring> key = channelTabKey(args.back());
        if (!key) {
            out("ERROR: [youtube:tab] fake yt-dlp: not a streams tab: " + utf8(args.back()) + "\n", stderr);
            return 1;
        }
        return playChannelLine(*key);
    }
    if (hasShape(args, resolveVideoArgs)) {
        const std::optional<std::wstring> key = videoKey(args.back());
        if (!key) {
            out("ERROR: [generic] '" + utf8(args.back()) + "' is not a valid URL\n", stderr);
            return 1;
        }
        return playChannelLine(*key);
    }
    if (hasShape(args, listStreamsArgs))
        return listStreams(args.back());
    return std::nullopt;
}

} // namespace fake
