#include "TarvikMacApp/Library/MacLibrary.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <set>

namespace {

using tarvik::Date;
using tarvik::ReadLosses;
using tarvik::Uuid;
using tarvik::json::ObjectReader;
using tarvik::json::Path;
using tarvik::json::Value;

void noteLoss(ReadLosses* losses, const Path& path)
{
    if (losses)
        losses->push_back(path.string());
}

// Arrays are read whole or not at all: one element that does not read empties the array, and
// dropping anything that was there is a loss.
template <class T, class ReadElement>
std::vector<T> readWholeArray(const ObjectReader& object, std::string_view key, ReadLosses* losses,
                              ReadElement readElement)
{
    const Value* found = object.find(key);
    if (!found || found->is_null())
        return {};
    const Path path = object.path().child(key);
    if (!found->is_array()) {
        noteLoss(losses, path);
        return {};
    }
    std::vector<T> elements;
    elements.reserve(found->size());
    std::size_t index = 0;
    for (const auto& element : *found) {
        try {
            elements.push_back(readElement(element, path.child(index++)));
        } catch (const tarvik::json::DecodeError&) {
            noteLoss(losses, path);
            return {};
        }
    }
    return elements;
}

TarvikMacChat readChat(const Value& value, const Path& path, Date now, ReadLosses* losses)
{
    const ObjectReader object(value, path);
    TarvikMacChat chat;
    chat.id = object.lenient<std::optional<Uuid>>("id", std::nullopt).value_or(Uuid::random());
    chat.title = object.lenient<std::string>("title", "Chat");
    chat.repoPath = object.lenient<std::optional<std::string>>("repoPath", std::nullopt);
    chat.remote = object.lenient<std::optional<std::string>>("remote", std::nullopt);
    chat.run = object.lenient("run", TarvikRunLocation::thisMac());
    chat.model = object.lenient<std::optional<std::string>>("model", std::nullopt);
    chat.created = object.lenient("created", now);
    chat.lastActive = object.lenient("lastActive", chat.created);
    chat.turns = readWholeArray<TarvikLinkTurn>(object, "turns", losses, [&](const Value& turn, const Path& at) {
        return tarvik::json::Coding<TarvikLinkTurn>::decode(turn, at, now);
    });
    chat.unread = object.lenient<std::int64_t>("unread", 0);
    return chat;
}

TarvikMacFolder readFolder(const Value& value, const Path& path, Date now, ReadLosses* losses)
{
    const ObjectReader object(value, path);
    TarvikMacFolder folder;
    folder.id = object.lenient<std::optional<Uuid>>("id", std::nullopt).value_or(Uuid::random());
    folder.name = object.lenient<std::string>("name", "Folder");
    folder.chats = readWholeArray<TarvikMacChat>(
        object, "chats", losses, [&](const Value& chat, const Path& at) { return readChat(chat, at, now, losses); });
    folder.isExpanded = object.lenient("isExpanded", true);
    return folder;
}

// The last component of a file path, as the file system names it ("/a/site/" gives "site").
std::string lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path == "/")
        return "/";
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string lastRemotePart(std::string_view remote)
{
    std::string_view last;
    std::size_t start = 0;
    while (start <= remote.size()) {
        const auto slash = std::min(remote.find('/', start), remote.size());
        if (slash > start)
            last = remote.substr(start, slash - start);
        start = slash + 1;
    }
    return std::string(last.empty() ? remote : last);
}

} // namespace

std::optional<std::string> TarvikMacChat::repoName() const
{
    if (repoPath)
        return lastPathComponent(*repoPath);
    if (remote)
        return lastRemotePart(*remote);
    return std::nullopt;
}

std::optional<TarvikMacChat> TarvikMacLibrary::chat(const Uuid& id) const
{
    for (const auto& folder : folders)
        for (const auto& candidate : folder.chats)
            if (candidate.id == id)
                return candidate;
    return std::nullopt;
}

std::vector<TarvikMacChat> TarvikMacLibrary::allChats() const
{
    std::vector<TarvikMacChat> chats;
    for (const auto& folder : folders)
        chats.insert(chats.end(), folder.chats.begin(), folder.chats.end());
    std::stable_sort(chats.begin(), chats.end(), [](const TarvikMacChat& left, const TarvikMacChat& right) {
        return left.lastActive > right.lastActive;
    });
    return chats;
}

std::optional<TarvikMacFolder> TarvikMacLibrary::folderHolding(const Uuid& chatID) const
{
    for (const auto& folder : folders)
        if (std::any_of(folder.chats.begin(), folder.chats.end(),
                        [&](const TarvikMacChat& candidate) { return candidate.id == chatID; }))
            return folder;
    return std::nullopt;
}

std::string TarvikMacLibrary::availableFolderName(std::string_view basedOn) const
{
    std::set<std::string> taken;
    for (const auto& folder : folders)
        taken.insert(tarvik::text::lowercased(folder.name));
    if (!taken.contains(tarvik::text::lowercased(basedOn)))
        return std::string(basedOn);
    for (std::uint64_t number = 2;; ++number) {
        std::string candidate = std::string(basedOn) + " " + std::to_string(number);
        if (!taken.contains(tarvik::text::lowercased(candidate)))
            return candidate;
    }
}

void TarvikMacLibrary::add(TarvikMacChat chat, const std::optional<Uuid>& to)
{
    auto folder = std::find_if(folders.begin(), folders.end(),
                               [&](const TarvikMacFolder& candidate) { return to && candidate.id == *to; });
    if (folder == folders.end()) {
        folders.push_back(TarvikMacFolder{Uuid::random(), "Projects", {}, true});
        folder = std::prev(folders.end());
    }
    folder->chats.insert(folder->chats.begin(), std::move(chat));
}

void TarvikMacLibrary::move(const Uuid& chatID, const Uuid& to)
{
    auto found = chat(chatID);
    if (!found)
        return;
    if (const auto holder = folderHolding(chatID); holder && holder->id == to)
        return;
    remove(chatID);
    add(std::move(*found), to);
}

void TarvikMacLibrary::remove(const Uuid& chatID)
{
    for (auto& folder : folders)
        std::erase_if(folder.chats, [&](const TarvikMacChat& candidate) { return candidate.id == chatID; });
}

void TarvikMacLibrary::update(const TarvikMacChat& changed)
{
    for (auto& folder : folders)
        for (auto& candidate : folder.chats)
            if (candidate.id == changed.id) {
                candidate = changed;
                return;
            }
}

std::size_t TarvikMacLibrary::dropEmptyChats()
{
    std::size_t dropped = 0;
    for (auto& folder : folders)
        dropped += std::erase_if(folder.chats, [](const TarvikMacChat& candidate) { return candidate.turns.empty(); });
    return dropped;
}

TarvikMacLibrary TarvikMacLibrary::read(const Value& value, Date now, ReadLosses* losses)
{
    const tarvik::json::Path root;
    const ObjectReader object(value, root);
    TarvikMacLibrary library;
    library.folders = readWholeArray<TarvikMacFolder>(
        object, "folders", losses,
        [&](const Value& folder, const tarvik::json::Path& at) { return readFolder(folder, at, now, losses); });
    if (const Value* settings = object.find("settings"); settings && !settings->is_null()) {
        try {
            library.settings = TarvikMacSettings::read(*settings, root.child("settings"), losses);
        } catch (const tarvik::json::DecodeError&) {
            noteLoss(losses, root.child("settings"));
        }
    }
    return library;
}

std::size_t std::hash<TarvikMacChat>::operator()(const TarvikMacChat& chat) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(chat.id)
        .add(chat.title)
        .add(chat.repoPath)
        .add(chat.remote)
        .add(chat.run)
        .add(chat.model)
        .add(chat.created.sinceReferenceDate)
        .add(chat.lastActive.sinceReferenceDate);
    for (const auto& turn : chat.turns)
        feed.add(turn);
    return feed.add(chat.unread).value();
}

std::size_t std::hash<TarvikMacFolder>::operator()(const TarvikMacFolder& folder) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(folder.id).add(folder.name);
    for (const auto& chat : folder.chats)
        feed.add(chat);
    return feed.add(folder.isExpanded).value();
}

std::size_t std::hash<TarvikMacDraft>::operator()(const TarvikMacDraft& draft) const noexcept
{
    return tarvik::HashFeed()
        .add(draft.id)
        .add(draft.title)
        .add(draft.folderID)
        .add(draft.repoPath)
        .add(draft.remote)
        .add(draft.run)
        .add(draft.model)
        .value();
}

namespace tarvik::json {

Value Coding<TarvikMacChat>::encode(const TarvikMacChat& chat)
{
    return ObjectWriter()
        .set("id", chat.id)
        .set("title", chat.title)
        .set("repoPath", chat.repoPath)
        .set("remote", chat.remote)
        .set("run", chat.run)
        .set("model", chat.model)
        .set("created", chat.created)
        .set("lastActive", chat.lastActive)
        .set("turns", chat.turns)
        .set("unread", chat.unread)
        .take();
}

Value Coding<TarvikMacFolder>::encode(const TarvikMacFolder& folder)
{
    return ObjectWriter()
        .set("id", folder.id)
        .set("name", folder.name)
        .set("chats", folder.chats)
        .set("isExpanded", folder.isExpanded)
        .take();
}

Value Coding<TarvikMacLibrary>::encode(const TarvikMacLibrary& library)
{
    return ObjectWriter().set("folders", library.folders).set("settings", library.settings).take();
}

TarvikMacLibrary Coding<TarvikMacLibrary>::decode(const Value& value, const Path&)
{
    return TarvikMacLibrary::read(value, SystemClock::shared().now());
}

} // namespace tarvik::json
