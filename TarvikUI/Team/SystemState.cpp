#include "TarvikUI/Team/SystemState.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/KeepAside.hpp"
#include "TarvikUI/Team/TeamModel.hpp"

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
    try {
        const auto contents = tarvik::readFileIfPresent(*file);
        if (!contents)
            return {};
        bool dropped = false;
        auto state = tarvik::json::Coding<TarvikSystemState>::decode(tarvik::json::parse(*contents), {}, dropped);
        noteToKeepAside(*file, dropped);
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
    tarvik::BackgroundSaver::shared().save(
        *file,
        [file = *file, text = tarvik::json::dump(tarvik::json::encode(state))] {
            // A document that does not read, or whose last read dropped something, is kept aside
            // before it is written over. Should the copy fail, the document is not written over.
            if (const auto old = tarvik::readFileIfPresent(file); old && (!readsAsObject(*old) || mustKeepAside(file)))
                tarvik::keepAside(file);
            noteToKeepAside(file, false);
            tarvik::writeAtomically(file, text);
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
            },
            std::chrono::milliseconds(0));
    }
}
