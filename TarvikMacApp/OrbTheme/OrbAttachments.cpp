/*
 * Packs file paths into the tail of a message, unpacks them again and draws them as chips. The
 * message string is the only carrier: append writes the heading and one path per line, and split
 * accepts a tail only if it has exactly that shape. A change to the heading or the line format
 * therefore has to suit both, and messages written with the old heading would then read as plain
 * text.
 */
#include "TarvikMacApp/OrbTheme/OrbAttachments.hpp"

#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbFlow.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <filesystem>
#include <string_view>

using namespace tarvik::views;

namespace TarvikOrbAttachments {

namespace {

constexpr std::string_view heading = "\n\nAttached files:";

} // namespace

std::string append(const std::string& text, const std::vector<std::string>& paths)
{
    // Without paths no heading is added, so the text comes back unchanged.
    if (paths.empty())
        return text;
    std::string message = text + std::string(heading);
    // Each path must begin with '/', or split will treat the whole message as text.
    for (const auto& path : paths)
        message += "\n" + path;
    return message;
}

Parts split(const std::string& message)
{
    // Searching from the end leaves an earlier copy of the heading in the person's own words. For
    // "Hi", the heading and "\n/a/b.txt", at is 2 and the result is "Hi" with the one path
    // "/a/b.txt".
    const auto at = message.rfind(heading);
    if (at == std::string::npos)
        return {message, {}};
    std::vector<std::string> paths;
    std::string_view rest = std::string_view(message).substr(at + heading.size());
    while (!rest.empty()) {
        // Each line of the block is a path the composer put there: anything else is the person's.
        if (rest.front() != '\n' || rest.size() < 2 || rest[1] != '/')
            return {message, {}};
        rest.remove_prefix(1);
        const auto end = rest.find('\n');
        paths.emplace_back(rest.substr(0, end));
        // The line break stays at the front of rest, because the check at the top of the loop
        // expects one before every path.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    // A heading with nothing after it is ordinary text and stays in the message.
    if (paths.empty())
        return {message, {}};
    return {message.substr(0, at), std::move(paths)};
}

View chips(const std::vector<std::string>& paths, std::function<void(const std::string& path)> remove)
{
    View row = ForEach(
        paths, [](const std::string& path) { return path; },
        [remove](const std::string& path) {
            const std::string name = std::filesystem::path(path).filename().string();
            std::vector<View> parts{SystemImage("paperclip").font(Font::system(9)).foregroundColor(Dad::inkTertiary),
                                    Text(name).font(Font::system(11)).foregroundColor(Dad::ink).lineLimit(1)};
            // An empty function means chips for display only; otherwise the button keeps its own
            // copies of the callback and path, since it runs after this function has returned.
            if (remove)
                parts.push_back(
                    Button([remove, path] { remove(path); }, SystemImage("xmark")
                                                                 .font(Font::system(7.5, Font::Weight::bold))
                                                                 .foregroundColor(Dad::inkTertiary))
                        .buttonStyle(PlainButtonStyle{})
                        .accessibilityLabel("Remove " + name));
            return HStack({.alignment = VerticalAlignment::center, .spacing = 4}, std::move(parts))
                .padding(EdgeInsets{.top = 4, .leading = 7, .bottom = 4, .trailing = 7})
                .background(Capsule().fill(Dad::fill))
                .help(path);
        });
    return TarvikOrbFlow(6)({row});
}

} // namespace TarvikOrbAttachments
