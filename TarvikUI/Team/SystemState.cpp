#include "TarvikUI/Team/SystemState.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/KeepAside.hpp"
#include "TarvikUI/Team/TeamModel.hpp"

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
    const ObjectReader object(value, path);
    TarvikSystemState state;
    state.hired = object.lenient("hired", std::move(state.hired));
    state.created = object.lenient("created", std::move(state.created));
    state.teams = object.lenient("teams", std::move(state.teams));
    state.snapshots = object.lenient("snapshots", std::move(state.snapshots));
    state.universes = object.lenient("universes", std::move(state.universes));
    state.chats = object.lenient("chats", std::move(state.chats));
    state.queue = object.lenient("queue", std::move(state.queue));
    state.ledger = object.lenient("ledger", std::move(state.ledger));
    state.watch = object.lenient("watch", std::move(state.watch));
    state.grants = object.lenient("grants", std::move(state.grants));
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
        return tarvik::json::decode<TarvikSystemState>(tarvik::json::parse(*contents));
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
            // A document that does not read is kept aside before it is written over.
            if (const auto old = tarvik::readFileIfPresent(file); old && !readsAsObject(*old))
                tarvik::keepAside(file);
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
