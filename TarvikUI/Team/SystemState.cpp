#include "TarvikUI/Team/SystemState.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/KeepAside.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/Team/TeamModel.hpp"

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

// The document's text. The pictures of the chats are most of it: they are spliced into the text as
// their Base64 form, which needs no escaping, instead of passing through the JSON writer's escaping
// of every character, and each picture's form is made once and kept with it, so that a save after
// one new message encodes only what is new. Each stands in the tree as a name made for this save,
// which no text the person wrote can hold. The text is made in `text`, whose room a save reuses
// from the last one: tens of megabytes made anew would cost the system a fresh page at every 4 KiB.
void documentText(TarvikSystemState state, std::string& text)
{
    struct Picture {
        std::string chat;
        std::size_t message;
        std::size_t attachment;
        TarvikAttachmentData data;
    };
    std::vector<Picture> pictures;
    const std::string mark = "tarvik-data-" + tarvik::Uuid::random().string() + "-";
    for (auto& [key, messages] : state.chats)
        for (std::size_t message = 0; message < messages.size(); ++message)
            for (std::size_t index = 0; index < messages[message].attachments.size(); ++index)
                if (auto& data = messages[message].attachments[index].data; data && !data->empty()) {
                    pictures.push_back({key, message, index, std::move(*data)});
                    data = TarvikAttachmentData{};
                }
    tarvik::json::Value value = tarvik::json::encode(state);
    if (pictures.empty()) {
        text = tarvik::json::dump(value);
        return;
    }
    for (std::size_t index = 0; index < pictures.size(); ++index) {
        const Picture& picture = pictures[index];
        value["chats"][picture.chat][picture.message]["attachments"][picture.attachment]["data"] =
            mark + std::to_string(index);
    }
    const std::string skeleton = tarvik::json::dump(value);
    std::size_t size = skeleton.size();
    for (const auto& picture : pictures)
        size += picture.data.base64().size();
    // Room kept from a much larger document is given back.
    if (text.capacity() > 2 * size)
        text = std::string();
    text.clear();
    text.reserve(size);
    std::size_t from = 0;
    for (std::size_t index = 0; index < pictures.size(); ++index) {
        const std::string name = "\"" + mark + std::to_string(index) + "\"";
        const std::size_t at = skeleton.find(name, from);
        text.append(skeleton, from, at + 1 - from);
        text += pictures[index].data.base64();
        text += '"';
        from = at + name.size();
    }
    text.append(skeleton, from, std::string::npos);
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
            // Saves run one after another on the saver's worker, which keeps the text's room.
            thread_local std::string text;
            documentText(std::move(*kept), text);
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
