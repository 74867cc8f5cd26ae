#include "TarvikUI/Team/SystemState.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/KeepAside.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/Team/TeamModel.hpp"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace {

bool readsAsObject(const std::string& contents)
{
    try {
        return tarvik::json::parse(contents).is_object();
    } catch (const tarvik::json::DecodeError&) {
        return false;
    }
}

// The documents whose last read dropped something, to be kept aside before the next save writes
// over them. Loads run on the main thread and saves on the saver's worker.
std::mutex keepAsideMutex;
std::set<fs::path> toKeepAside;

void noteToKeepAside(const fs::path& file, bool keep)
{
    const std::scoped_lock lock(keepAsideMutex);
    if (keep)
        toKeepAside.insert(file);
    else
        toKeepAside.erase(file);
}

bool mustKeepAside(const fs::path& file)
{
    const std::scoped_lock lock(keepAsideMutex);
    return toKeepAside.contains(file);
}

// The documents that hold what this process last read whole from them or wrote into them: a save
// need not read such a document again (tens of megabytes with pictures) to know it reads.
std::set<fs::path> knownWhole;

void noteWhole(const fs::path& file, bool whole)
{
    const std::scoped_lock lock(keepAsideMutex);
    if (whole)
        knownWhole.insert(file);
    else
        knownWhole.erase(file);
}

bool isKnownWhole(const fs::path& file)
{
    const std::scoped_lock lock(keepAsideMutex);
    return knownWhole.contains(file);
}

// The name a picture stands as in a message's kept text, with its place among the message's
// attachments after it. Made once per run, so no text the person wrote can hold it.
const std::string& pictureMark()
{
    static const std::string mark = "tarvik-data-" + tarvik::Uuid::random().string() + "-";
    return mark;
}

bool isPicture(const TarvikChatAttachment& attachment)
{
    return attachment.data && !attachment.data->empty();
}

// A message as the JSON writer makes it, each picture standing as its name.
std::string messageSkeleton(const TarvikChatMessage& message)
{
    TarvikChatMessage shell = message;
    for (auto& attachment : shell.attachments)
        if (isPicture(attachment))
            attachment.data = TarvikAttachmentData{};
    tarvik::json::Value value = tarvik::json::encode(shell);
    for (std::size_t index = 0; index < message.attachments.size(); ++index)
        if (isPicture(message.attachments[index]))
            value["attachments"][index]["data"] = pictureMark() + std::to_string(index);
    return tarvik::json::dump(value);
}

std::size_t pictureSize(const TarvikChatMessage& message)
{
    std::size_t size = 0;
    for (const auto& attachment : message.attachments)
        if (isPicture(attachment))
            size += attachment.data->base64().size();
    return size;
}

// Appends the message's skeleton with each picture's Base64 in its place.
void appendMessage(std::string& text, const std::string& skeleton, const TarvikChatMessage& message)
{
    std::size_t from = 0;
    for (std::size_t index = 0; index < message.attachments.size(); ++index) {
        if (!isPicture(message.attachments[index]))
            continue;
        const std::string name = "\"" + pictureMark() + std::to_string(index) + "\"";
        const std::size_t at = skeleton.find(name, from);
        text.append(skeleton, from, at + 1 - from);
        text += message.attachments[index].data->base64();
        text += '"';
        from = at + name.size();
    }
    text.append(skeleton, from, std::string::npos);
}

// What the saver's worker keeps from one save to the next: the room of the document's text (tens
// of megabytes made anew would cost a fresh page at every 4 KiB), and the skeleton of every message
// of the last save by id, with the message it was made from.
struct SaveRoom {
    struct Kept {
        TarvikChatMessage message;
        std::string skeleton;
    };
    std::string text;
    std::map<tarvik::Uuid, Kept> messages;
};

// The document's text, made in `room.text`. The chats are most of it, and a save after one new
// message makes only that message's JSON: the others come from the skeletons kept from the last
// save, each used only while its message is still equal to the one it was made from. Pictures are
// spliced in as their Base64 form, made once per picture and kept with it, instead of passing
// through the JSON writer's escaping of every character.
void documentText(TarvikSystemState state, SaveRoom& room)
{
    std::map<tarvik::Uuid, SaveRoom::Kept> kept;
    // A message whose id came before in the document has its own skeleton, kept for this save only.
    std::deque<SaveRoom::Kept> repeated;
    std::vector<std::pair<std::string, std::vector<const SaveRoom::Kept*>>> chats;
    std::size_t size = 0;
    for (const auto& [key, messages] : state.chats) {
        auto& list = chats.emplace_back(key, std::vector<const SaveRoom::Kept*>{}).second;
        for (const auto& message : messages) {
            const SaveRoom::Kept* entry = nullptr;
            if (kept.contains(message.id)) {
                entry = &repeated.emplace_back(SaveRoom::Kept{message, messageSkeleton(message)});
            } else if (const auto found = room.messages.find(message.id);
                       found != room.messages.end() && found->second.message == message) {
                entry = &kept.emplace(message.id, std::move(found->second)).first->second;
            } else {
                entry = &kept.emplace(message.id, SaveRoom::Kept{message, messageSkeleton(message)}).first->second;
            }
            list.push_back(entry);
            size += entry->skeleton.size() + pictureSize(message) + 1;
        }
        size += key.size() + 8;
    }
    room.messages = std::move(kept);

    state.chats.clear();
    tarvik::json::Value value = tarvik::json::encode(state);
    const std::string chatsName = pictureMark() + "chats";
    value["chats"] = chatsName;
    const std::string skeleton = tarvik::json::dump(value);
    size += skeleton.size();
    // Room kept from a much larger document is given back.
    if (room.text.capacity() > 2 * size)
        room.text = std::string();
    std::string& text = room.text;
    text.clear();
    text.reserve(size);
    const std::size_t at = skeleton.find("\"" + chatsName + "\"");
    text.append(skeleton, 0, at);
    text += '{';
    for (std::size_t chat = 0; chat < chats.size(); ++chat) {
        if (chat > 0)
            text += ',';
        text += tarvik::json::dump(tarvik::json::Value(chats[chat].first));
        text += ":[";
        const auto& list = chats[chat].second;
        for (std::size_t index = 0; index < list.size(); ++index) {
            if (index > 0)
                text += ',';
            appendMessage(text, list[index]->skeleton, list[index]->message);
        }
        text += ']';
    }
    text += '}';
    text.append(skeleton, at + chatsName.size() + 2, std::string::npos);
}

} // namespace

namespace tarvik::json {

Value Coding<TarvikSystemState>::encode(const TarvikSystemState& state)
{
    return ObjectWriter()
        .set("hired", state.hired)
        .set("created", state.created)
        .set("teams", state.teams)
        .set("snapshots", state.snapshots)
        .set("universes", state.universes)
        .set("chats", state.chats)
        .set("queue", state.queue)
        .set("ledger", state.ledger)
        .set("watch", state.watch)
        .set("grants", state.grants)
        .take();
}

TarvikSystemState Coding<TarvikSystemState>::decode(const Value& value, const Path& path)
{
    bool dropped = false;
    return decode(value, path, dropped);
}

TarvikSystemState Coding<TarvikSystemState>::decode(const Value& value, const Path& path, bool& dropped)
{
    const ObjectReader object(value, path);
    // A key that is there and does not read costs its own field alone, and is noted.
    const auto take = [&]<class T>(std::string_view key, T fallback) {
        const Value* found = object.find(key);
        if (!found || found->is_null())
            return fallback;
        try {
            return Coding<T>::decode(*found, path.child(key));
        } catch (const DecodeError&) {
            dropped = true;
            return fallback;
        }
    };
    TarvikSystemState state;
    state.hired = take("hired", std::move(state.hired));
    state.created = take("created", std::move(state.created));
    state.teams = take("teams", std::move(state.teams));
    state.snapshots = take("snapshots", std::move(state.snapshots));
    state.universes = take("universes", std::move(state.universes));
    // Chat by chat: one message that does not read loses its own chat, never the others.
    if (const Value* chats = object.find("chats"); chats && !chats->is_null()) {
        if (!chats->is_object())
            dropped = true;
        else
            for (const auto& [key, messages] : chats->items()) {
                const Path chatPath = path.child("chats").child(key);
                try {
                    state.chats.emplace(key, Coding<std::vector<TarvikChatMessage>>::decode(messages, chatPath));
                } catch (const DecodeError&) {
                    dropped = true;
                }
            }
    }
    state.queue = take("queue", std::move(state.queue));
    state.ledger = take("ledger", std::move(state.ledger));
    state.watch = take("watch", std::move(state.watch));
    state.grants = take("grants", std::move(state.grants));
    return state;
}

} // namespace tarvik::json

void TarvikSystemState::restoreRoster(TarvikTeamModel& roster) const
{
    std::map<std::string, TarvikAgentGrant> ownGrants;
    for (const auto& record : grants)
        ownGrants.insert_or_assign(record.agentID, record.grant());
    roster.restore(hired, created, ownGrants);
    roster.teams = teams;
}

void TarvikSystemState::keepRoster(const TarvikTeamModel& roster)
{
    hired = roster.hiredIDs();
    created = roster.created.peek();
    grants.clear();
    for (const auto& [id, config] : created)
        if (const auto grant = roster.grants.peek().find(id); grant != roster.grants.peek().end())
            grants.emplace_back(id, grant->second);
    teams = roster.teams.peek();
}

std::optional<fs::path> TarvikSystemStore::location()
{
    const auto folder = tarvik::folders::applicationSupport();
    std::error_code failure;
    tarvik::folders::createPrivately(folder, failure);
    if (failure)
        return std::nullopt;
    return folder / "tarvik-system.json";
}

TarvikSystemState TarvikSystemStore::load()
{
    const auto file = location();
    if (!file)
        return {};
    // A save still queued is what the document holds.
    tarvik::BackgroundSaver::shared().flush();
    noteWhole(*file, false);
    try {
        const auto contents = tarvik::readFileIfPresent(*file);
        if (!contents)
            return {};
        bool dropped = false;
        auto state = tarvik::json::Coding<TarvikSystemState>::decode(tarvik::json::parse(*contents), {}, dropped);
        noteToKeepAside(*file, dropped);
        noteWhole(*file, !dropped);
        return state;
    } catch (const std::exception&) {
        // Unreadable, not JSON or not an object: the empty state, and the file stays as it is.
        return {};
    }
}

void TarvikSystemStore::save(const TarvikSystemState& state)
{
    const auto file = location();
    if (!file)
        return;
    // Encoded on the saver's worker: with pictures in the chats the text runs to tens of megabytes,
    // too much to make on the main thread.
    tarvik::BackgroundSaver::shared().save(
        *file,
        [file = *file, kept = std::make_shared<TarvikSystemState>(state)] {
            // Saves run one after another on the saver's worker, which keeps their room.
            thread_local SaveRoom room;
            documentText(std::move(*kept), room);
            const std::string& text = room.text;
            // A document that does not read, or whose last read dropped something, is kept aside
            // before it is written over. Should the copy fail, the document is not written over.
            if (!isKnownWhole(file))
                if (const auto old = tarvik::readFileIfPresent(file);
                    old && (!readsAsObject(*old) || mustKeepAside(file)))
                    tarvik::keepAside(file);
            noteToKeepAside(file, false);
            tarvik::writeAtomically(file, text);
            noteWhole(file, true);
        },
        std::chrono::milliseconds(0));
}

void TarvikSystemStore::erase()
{
    if (const auto file = location()) {
        // Through the saver, so that no save queued before it brings the document back.
        tarvik::BackgroundSaver::shared().save(
            *file,
            [file = *file] {
                std::error_code ignored;
                fs::remove(file, ignored);
                noteWhole(file, false);
            },
            std::chrono::milliseconds(0));
    }
}
