#pragma once

#include <QString>
#include <optional>

// What a link that the user typed points at on the video site. Pure functions: nothing is fetched.
namespace VideoLink {

enum class Kind {
    // A watch link or short link with a video id, also with a "list" beside it (downloads ignore the list).
    Video,
    // A playlist without a video.
    Playlist,
    // A channel's page or one of its tabs: /@handle, /channel/ID, /c/Name, /user/Name.
    Channel,
    // Anything else, on the site or not.
    Other,
};

// Links without "https://" or "www." are read as if they had them.
Kind classify(const QString &link);

// The id of the video the link names (watch?v=, youtu.be/, /shorts/, /live/, /embed/), or nothing.
std::optional<QString> videoId(const QString &link);

} // namespace VideoLink
