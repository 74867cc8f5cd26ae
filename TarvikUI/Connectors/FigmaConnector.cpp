/*
 * Reads Figma files over the REST API and lists their top-level frames, or the account and recent
 * files when the text names no file. Requests go through figmaGet, which turns statuses into
 * connector errors, and framesInFile makes items of a file. search and importFrames use openFile,
 * which also records the file in UserDefaults, while fetch reads the file again and leaves that
 * list alone. Item ids link the calls: "me", "recent:" with a file key, or a file key, a colon and
 * a name.
 */
#include "TarvikUI/Connectors/FigmaConnector.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

#include <algorithm>
#include <array>
#include <chrono>

namespace connectors = tarvik::connectors;
namespace text = tarvik::text;
using tarvik::json::Value;

namespace {

constexpr auto figma = TarvikConnectorKind::figma;
constexpr std::string_view figmaSite = "figma.com";

// One GET of the REST API, read as JSON.
Value figmaGet(const std::string& path)
{
    const auto token = connectors::requireKey(figma);
    const auto response = connectors::send({.url = connectors::address(figma, path),
                                            .headers = {{"X-Figma-Token", token}},
                                            .timeout = std::chrono::seconds(20)});
    if (response.status == 401 || response.status == 403)
        throw TarvikConnectorError::unauthorised();
    if (response.status == 404)
        throw TarvikConnectorError::notFound();
    if (!connectors::isSuccess(response.status))
        throw connectors::statusFailure(response.status);
    // objectAt gives a reference, and the parsed answer passed to it lives only until this
    // statement ends, so the result is returned as a copy.
    return connectors::objectAt(connectors::answer(response.body), "");
}

struct Node {
    std::string name;
    std::string type;
    std::vector<Node> children;
};

// Reads a node and its children as deep as the answer goes. `path` grows on the way down, as in
// document.children[0].children[2], so a failure says which node was unreadable; one such node
// fails the whole file.
Node readNode(const Value& value, const std::string& path)
{
    const auto& object = connectors::objectAt(value, path);
    Node node{connectors::requiredText(object, "name", path), connectors::requiredText(object, "type", path), {}};
    if (const auto* children = connectors::member(object, "children"); children && !children->is_null()) {
        const auto& list = connectors::requiredArray(object, "children", path);
        for (std::size_t index = 0; index < list.size(); ++index)
            node.children.push_back(readNode(list[index], path + ".children[" + std::to_string(index) + "]"));
    }
    return node;
}

struct FileFrames {
    std::string name;
    std::vector<TarvikConnectorItem> items;
};

FileFrames framesInFile(const std::string& fileKey)
{
    // Two levels below the document are its pages and what lies directly on them, which is as deep
    // as the loops below look.
    const auto file = figmaGet("/v1/files/" + connectors::segment(fileKey) + "?depth=2");
    FileFrames frames{connectors::requiredText(file, "name", ""), {}};
    const auto document = readNode(connectors::requiredObject(file, "document", ""), "document");
    static constexpr std::array<std::string_view, 3> listed{"FRAME", "COMPONENT", "SECTION"};
    for (const auto& page : document.children) {
        for (const auto& node : page.children) {
            if (std::find(listed.begin(), listed.end(), node.type) != listed.end())
                frames.items.push_back({fileKey + ":" + node.name, node.name, frames.name + " · " + page.name, figma});
        }
    }
    // A file with nothing to list still gives one item for the whole file, so the list is never
    // empty.
    if (frames.items.empty())
        frames.items.push_back({fileKey + ":" + frames.name, frames.name, TarvikL10n::s("figma.file.whole"), figma});
    return frames;
}

std::vector<TarvikConnectorItem> openFile(const std::string& fileKey)
{
    auto frames = framesInFile(fileKey);
    TarvikFigmaConnector::remember(fileKey, frames.name);
    return std::move(frames.items);
}

std::string accountLabel()
{
    const auto me = figmaGet("/v1/me");
    if (auto handle = connectors::optionalText(me, "handle", ""))
        return *handle;
    if (auto email = connectors::optionalText(me, "email", ""))
        return *email;
    return TarvikL10n::s("figma.account.default");
}

} // namespace

std::optional<std::string> TarvikFigmaConnector::fileKey(std::string_view link)
{
    if (link.find(figmaSite) != std::string_view::npos) {
        const auto pieces = text::splitDroppingEmpty(link, '/');
        static constexpr std::array<std::string_view, 4> markers{"file", "design", "proto", "board"};
        const auto marker = std::find_if(pieces.begin(), pieces.end(), [](std::string_view piece) {
            return std::find(markers.begin(), markers.end(), piece) != markers.end();
        });
        if (marker == pieces.end() || marker + 1 == pieces.end())
            return std::nullopt;
        // A query may follow the key directly: AbC123?node-id=1 is cut to AbC123.
        const auto parts = text::splitDroppingEmpty(*(marker + 1), '?');
        if (parts.empty())
            return std::nullopt;
        return std::string(parts.front());
    }
    const auto characters = text::graphemes(link);
    // The length floor keeps short words from being taken for keys: 14 letters are refused, 15 are
    // accepted.
    if (characters.size() < 15 || !std::all_of(characters.begin(), characters.end(), [](std::string_view character) {
            return text::isLetter(character) || text::isNumber(character);
        }))
        return std::nullopt;
    return std::string(link);
}

std::vector<TarvikFigmaConnector::RecentFile> TarvikFigmaConnector::recentFiles()
{
    const auto stored = tarvik::UserDefaults::standard()->value(recentFilesKey);
    if (!stored || !stored->is_array())
        return {};
    std::vector<RecentFile> files;
    for (const auto& entry : *stored) {
        // One entry of the wrong shape voids the whole list, while an entry that merely lacks a
        // key or a name is skipped.
        if (!entry.is_object() ||
            !std::all_of(entry.begin(), entry.end(), [](const Value& value) { return value.is_string(); }))
            return {};
        auto key = connectors::text(entry, "key");
        auto name = connectors::text(entry, "name");
        if (key && name)
            files.push_back({std::move(*key), std::move(*name)});
    }
    return files;
}

void TarvikFigmaConnector::remember(std::string_view fileKey, std::string_view name)
{
    const auto trimmed = text::trimmingSpacesAndTabs(name);
    auto files = recentFiles();
    // Dropping the old entry first keeps one entry per key and moves a reopened file to the front.
    // A ninth file pushes out the oldest.
    std::erase_if(files, [&](const RecentFile& file) { return file.key == fileKey; });
    files.insert(files.begin(), {std::string(fileKey), std::string(trimmed.empty() ? fileKey : trimmed)});
    if (files.size() > recentFilesKept)
        files.resize(recentFilesKept);
    Value list = Value::array();
    for (const auto& file : files)
        list.push_back({{"key", file.key}, {"name", file.name}});
    tarvik::UserDefaults::standard()->setValue(recentFilesKey, list);
}

std::vector<TarvikConnectorItem> TarvikFigmaConnector::search(std::string_view query)
{
    if (auto key = fileKey(text::trimmingSpacesAndTabs(query)))
        return openFile(*key);
    // The query text plays no further part here. accountLabel asks the service, so a missing or
    // refused key throws before the recent files are read.
    std::vector<TarvikConnectorItem> items{{"me", accountLabel(), TarvikL10n::s("figma.paste.hint"), figma}};
    for (const auto& file : recentFiles())
        items.push_back({"recent:" + file.key, file.name, TarvikL10n::s("figma.recent.subtitle"), figma});
    return items;
}

std::string TarvikFigmaConnector::fetch(std::string_view itemId)
{
    if (itemId == "me")
        return TarvikL10n::s("figma.paste.hint");
    // This test must come before the colon split below, which would take "recent" for a file key.
    if (itemId.starts_with("recent:")) {
        std::vector<std::string> titles;
        for (const auto& item : framesInFile(std::string(itemId.substr(7))).items)
            titles.push_back(item.title);
        return TarvikL10n::s("figma.recent.fetch", {text::joined(titles, ", ")});
    }
    // The first colon ends the key, so a frame's name may hold colons itself; the whole id is
    // compared below.
    const auto colon = itemId.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == itemId.size())
        throw TarvikConnectorError::notFound();
    const auto frames = framesInFile(std::string(itemId.substr(0, colon)));
    const auto found = std::find_if(frames.items.begin(), frames.items.end(),
                                    [&](const TarvikConnectorItem& item) { return item.id == itemId; });
    if (found == frames.items.end())
        throw TarvikConnectorError::notFound();
    return found->title + " — " + found->subtitle;
}

std::vector<TarvikConnectorItem> TarvikFigmaConnector::importFrames(std::string_view link)
{
    const auto key = fileKey(link);
    // Text that names no file fails here, before a request is made.
    if (!key)
        throw TarvikConnectorError::failed(TarvikL10n::s("figma.badlink"));
    return openFile(*key);
}
