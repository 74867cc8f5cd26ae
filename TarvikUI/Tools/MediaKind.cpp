/*
 * Sorts a link into audio, video, image or other by its file extension, and writes seconds as
 * clock text.
 */
#include "TarvikUI/Tools/MediaKind.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"

#include <array>
#include <cmath>
#include <cstdio>

namespace tarvik {

namespace {

std::string extensionOf(std::string_view url)
{
    // When the address does not parse, the path is taken as everything before the first "?" or
    // "#".
    std::string path;
    if (const auto parsed = tarvik::Url::parse(url))
        path = parsed->path();
    else
        path = std::string(url.substr(0, url.find_first_of("?#")));
    // Without a slash `rfind` gives npos, and adding 1 wraps to 0, which keeps the whole path.
    // Looking only at the last component keeps the dot in "/v1.2/song" from counting.
    const std::string_view component = std::string_view(path).substr(path.rfind('/') + 1);
    const std::size_t dot = component.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return tarvik::text::lowercased(component.substr(dot + 1));
}

} // namespace

TarvikLinkedFileKind linkedFileKind(std::string_view url)
{
    static constexpr std::array<std::pair<TarvikLinkedFileKind, std::array<std::string_view, 7>>, 3> kinds{{
        {TarvikLinkedFileKind::audio, {"mp3", "wav", "m4a", "aac", "flac", "ogg"}},
        {TarvikLinkedFileKind::video, {"mp4", "mov", "m4v", "webm"}},
        {TarvikLinkedFileKind::image, {"png", "jpg", "jpeg", "gif", "webp", "heic", "bmp"}},
    }};
    const std::string extension = extensionOf(url);
    // The shorter lists above are padded with empty entries, so an empty extension would match as
    // audio without this return.
    if (extension.empty())
        return TarvikLinkedFileKind::other;
    for (const auto& [kind, extensions] : kinds)
        for (const std::string_view candidate : extensions)
            if (candidate == extension)
                return kind;
    return TarvikLinkedFileKind::other;
}

std::string minutesAndSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return "0:00";
    // Rounding comes before the split, so 59.6 becomes 60 and shows "1:00", not "0:60".
    const long long whole = std::llround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

} // namespace tarvik
