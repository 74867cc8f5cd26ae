/*
 * Keeps one running app's rows and state in observed fields, carries out actions against them,
 * saves them and exchanges shared rows. A row action runs in a fixed order: read the rows'
 * revision, mutate, note the change for pulls in flight, hand the change to the saver, queue a
 * push. The saver works on its own copy of the rows, and revision numbers tell whether one row's
 * change is enough to bring that copy up to date. Pushes go through one lane per collection, pulls
 * run collection by collection, and both return to the store's own members only in the jobs their
 * workers hand back.
 */
#include "TarvikUI/AppRuntime/AppStore.hpp"

#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikUI/AppRuntime/SharedCollectionSync.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

// The two key names are part of the saved form: with either one spelled differently, rows already
// saved no longer decode, and load then passes over everything saved, not just the row in
// question.
template <>
struct tarvik::json::Coding<TarvikAppStore::Record> {
    static Value encode(const TarvikAppStore::Record& record)
    {
        return ObjectWriter().set("id", record.id).set("fields", record.fields).take();
    }
    static TarvikAppStore::Record decode(const Value& value, const Path& path)
    {
        const ObjectReader object(value, path);
        return {object.required<Uuid>("id"), object.required<TarvikRecordRow>("fields")};
    }
};

// What a pull of one collection must leave alone when its rows arrive: the rows that actions
// added, changed or deleted while the pull waited.
struct TarvikAppStore::PullWatch {
    std::string collection;
    // An id moves from here to `deleted` when its row goes, so takePulledRows never finds it in
    // both: append makes a new id and a toggle first finds its row among the live ones.
    std::set<tarvik::Uuid> changed;
    std::set<tarvik::Uuid> deleted;
};

// The rows and state as the saver writes them: a copy of the saver's own, brought up to date on
// the saver's thread from the changes handed over since, so that saving a change of one row costs
// the window's thread that row and not a copy of every row.
struct TarvikAppStore::SavedCopy {
    // Guards the hand-over: held only to add a change or to take them all.
    std::mutex handOver;
    // In the order they were made, which make must keep: a toggle replayed before the append of
    // its row would find nothing to replace.
    std::vector<RowChange> changes;
    // Handed over whole each time, unlike the rows, so the newest state wins and nothing has to be
    // replayed.
    std::map<std::string, TarvikValue> state;
    // One making at a time brings the copy up to date and writes it.
    std::mutex making;
    // Touched only while `making` is held; the window's thread reaches it through `changes` alone.
    Collections rows;

    // Runs on the saver's thread. When several saves were handed over before it starts, one making
    // takes all their changes, and a later one finds none and encodes the same rows again with the
    // current state.
    tarvik::json::Value make()
    {
        // Taken before `handOver` and held to the end. If changes were taken outside it, two
        // makings could apply their batches in the wrong order or alter `rows` at the same time.
        const std::lock_guard made(making);
        std::vector<RowChange> taken;
        std::map<std::string, TarvikValue> values;
        {
            // Held for a swap and a copy of the state only, so an action waiting to hand over its
            // change never waits for rows to be replayed or encoded.
            const std::lock_guard handed(handOver);
            taken.swap(changes);
            values = state;
        }
        for (const RowChange& change : taken)
            change(rows);
        return tarvik::json::ObjectWriter().set("collections", rows).set("state", values).take();
    }
};

namespace {

// pullNext dereferences the share id of each collection that passes here, so this test has to turn
// down a collection without one.
bool isSyncedCollection(const TarvikCollectionDoc& collection)
{
    return collection.shared && TarvikSharedCollectionSync::isShareID(collection.shareID);
}

} // namespace

// The initialisers depend on the order in which the members are declared: `document` takes over
// `initial` first, so the default key reads the name from `document` and not from the moved-from
// argument, and the suite name then needs the finished key.
TarvikAppStore::TarvikAppStore(TarvikAppDocument initial, std::optional<std::string> key, tarvik::MainQueue& queue)
    : document(std::move(initial)),
      m_persistenceKey(key ? std::move(*key) : std::string(keyPrefix) + document.peek().name),
      m_defaults(tarvik::UserDefaults::suite(suiteName(m_persistenceKey))),
      m_saved(std::make_shared<SavedCopy>()),
      m_work(queue.poster())
{
    // Saved rows replace the seed rows whole, so those are made only when nothing saved reads.
    if (load())
        return;
    const TarvikAppDocument& played = document.peek();
    state = played.initialState;
    Collections seeded;
    // Of two collections with the same name the first one's rows stay, which matches shareIDOf,
    // where the first of a name decides as well.
    for (const TarvikCollectionDoc& collection : played.collections)
        seeded.try_emplace(collection.name, seed(collection));
    collections = std::move(seeded);
}

TarvikAppStore::~TarvikAppStore() = default;

// Hashing gives a suite name of fixed length from a key of any length and characters. The result
// must stay the same for a given key, or data saved earlier is no longer found.
std::string TarvikAppStore::suiteName(const std::string& key)
{
    // Sixteen digits and the closing null. Leading zeros are kept, so a hash of 0x2a becomes
    // 000000000000002a.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(tarvik::fnv1a64(key)));
    return "ViruviRedaro.app-" + std::string(hex);
}

// A collection without records gives an empty list, so it still gets its entry in the map. Ids are
// random, so seeding the same collection twice gives rows that do not match by id.
std::vector<TarvikAppStore::Record> TarvikAppStore::seed(const TarvikCollectionDoc& collection)
{
    std::vector<Record> rows;
    if (collection.records) {
        rows.reserve(collection.records->size());
        for (const TarvikRecordRow& fields : *collection.records)
            rows.push_back({tarvik::Uuid::random(), fields});
    }
    return rows;
}

// Rows and state are taken together or not at all: both are decoded into locals first, and the
// observed fields are assigned only when both have read. A failure therefore leaves the store
// untouched for the constructor to seed.
bool TarvikAppStore::load()
{
    std::optional<Collections> savedCollections;
    std::optional<std::map<std::string, TarvikValue>> savedState;
    // Read where the suite keeps it: a copy of a thousand rows' JSON costs about as much as reading it.
    m_defaults->readValue(m_persistenceKey, [&](const tarvik::json::Value& saved) {
        try {
            const tarvik::json::Path root;
            const tarvik::json::ObjectReader object(saved, root);
            savedCollections = object.required<Collections>("collections");
            savedState = object.required<std::map<std::string, TarvikValue>>("state");
        } catch (const tarvik::json::DecodeError&) {
            // Saved data of another shape is passed over: the seed rows and initial state stand.
            savedCollections.reset();
        }
    });
    if (!savedCollections || !savedState)
        return false;
    collections = std::move(*savedCollections);
    state = std::move(*savedState);
    return true;
}

void TarvikAppStore::save()
{
    // An empty change means the saver's rows are already current and only the state has to be
    // handed over, as after a SetState action.
    RowChange change;
    // Before the first save m_savedRevision is empty and so differs from every revision, which
    // makes the first save copy all rows. The lambda moves its rows out when called, so it can be
    // run only once; make does run each change once.
    if (m_savedRevision != collections.revision())
        change = [rows = collections.peek()](Collections& saved) mutable { saved = std::move(rows); };
    handOver(std::move(change));
}

// `revisionBefore` must be read before the rows are mutated. With the last save at revision 7 and
// 7 passed here, `change` alone is enough; with 8 passed, something else altered the rows in
// between, and the full copy is used. That copy already holds the present change, because the
// mutation ran before this call, so `change` is dropped rather than applied twice.
void TarvikAppStore::saveChange(std::uint64_t revisionBefore, RowChange change)
{
    // Rows assigned since the last save are not what the saver's copy stands for: all are copied.
    if (m_savedRevision != revisionBefore)
        change = [rows = collections.peek()](Collections& saved) mutable { saved = std::move(rows); };
    handOver(std::move(change));
}

void TarvikAppStore::handOver(RowChange change)
{
    {
        const std::lock_guard handed(m_saved->handOver);
        // Calling an empty function would throw in make, so a save of the state alone adds no
        // entry.
        if (change)
            m_saved->changes.push_back(std::move(change));
        m_saved->state = state.peek();
    }
    // From here on the queued changes, once replayed, amount to the live rows at this revision,
    // even though the saver may not have replayed them yet.
    m_savedRevision = collections.revision();
    // The saved form is made and written by the background saver, so a tap waits neither for the
    // JSON nor for the disk. A failed write is kept and tried again with the next save.
    m_defaults->setValueMadeInBackground(m_persistenceKey, [saved = m_saved] { return saved->make(); });
}

// The live rows and state go back first, so a removal that throws still leaves the running app
// reset. The assignment also gives the rows a new revision, so the next save hands over the full
// seed rows instead of a single change on top of the old ones.
void TarvikAppStore::erase()
{
    Collections seeded;
    for (const TarvikCollectionDoc& collection : document.peek().collections)
        seeded.insert_or_assign(collection.name, seed(collection));
    collections = std::move(seeded);
    state = document.peek().initialState;
    try {
        m_defaults->remove(m_persistenceKey);
    } catch (const std::exception&) {
        // The store reports nothing; the saved data stays until the next save replaces it.
    }
}

// Rows and state that the new document no longer declares stay as they are. Nothing is saved here
// directly; a save follows only if the pull at the end brings rows.
void TarvikAppStore::replace(TarvikAppDocument newDocument, bool animate)
{
    document = newDocument;
    collections.mutate([&](Collections& rows) {
        // Only collections without an entry are seeded. One that is present but empty stays empty,
        // so rows the person deleted do not come back with a new version of the document.
        for (const TarvikCollectionDoc& collection : newDocument.collections) {
            if (!rows.contains(collection.name))
                rows.emplace(collection.name, seed(collection));
        }
    });
    state.mutate([&](std::map<std::string, TarvikValue>& values) {
        // A value already held wins: with tab=home in the state and tab=list, sort=name in the new
        // document, the result is tab=home, sort=name.
        for (const auto& [key, value] : newDocument.initialState)
            values.try_emplace(key, value);
    });
    bool assigned = false;
    for (TarvikCollectionDoc& collection : newDocument.collections) {
        // Remembered so that the document is assigned a second time, notifying its readers again,
        // only if an id really changed.
        const auto before = collection.shareID;
        TarvikSharedCollectionSync::ensureShareID(collection);
        assigned = assigned || collection.shareID != before;
    }
    if (assigned)
        document = std::move(newDocument);
    // Peeked, so that raising the number does not count as reading it.
    if (animate)
        appearanceGeneration = appearanceGeneration.peek() + 1;
    // Has to come after the share ids are in `document`, since the pull takes its collections from
    // there.
    pullSharedCollections();
}

// The value is written out with whichever save comes next, because every hand-over carries the
// whole state.
void TarvikAppStore::setState(const std::string& key, const std::string& text)
{
    state.mutate(
        [&](std::map<std::string, TarvikValue>& values) { values.insert_or_assign(key, TarvikValue::text(text)); });
}

// `record` holds its own copy of the row's fields and is not refreshed while the action runs. In a
// sequence that toggles a field and then sets state from that same field, the state gets the value
// from before the toggle.
void TarvikAppStore::perform(const TarvikAction& action, const std::optional<Record>& record, const Navigate& navigate)
{
    std::visit(tarvik::Overloaded{
                   [&](const TarvikAction::None&) {},
                   [&](const TarvikAction::Navigate& step) {
                       if (navigate)
                           navigate(step.screen);
                   },
                   [&](const TarvikAction::Back&) {
                       // An empty screen id is how the callback is told to step back.
                       if (navigate)
                           navigate(std::nullopt);
                   },
                   [&](const TarvikAction::Sequence& steps) {
                       // Each step finishes its changes to rows and state before the next begins,
                       // so a later step can read state that an earlier one set. Each changing
                       // step also saves for itself.
                       for (const TarvikAction& step : steps.actions)
                           perform(step, record, navigate);
                   },
                   [&](const TarvikAction::SetState& set) {
                       // Resolved before mutate opens the map, because the source may be a state
                       // key itself and would then be read in the middle of the change.
                       TarvikValue value = resolve(set.to, record);
                       state.mutate([&](std::map<std::string, TarvikValue>& values) {
                           values.insert_or_assign(set.key, std::move(value));
                       });
                       save();
                   },
                   [&](const TarvikAction::ClearState& clear) {
                       state.mutate([&](std::map<std::string, TarvikValue>& values) {
                           // Cleared keys stay in the map with empty text. resolve gives the same
                           // for a missing key, but replace fills in only missing keys, so a
                           // cleared one is not given the new document's initial value.
                           for (const std::string& key : clear.keys)
                               values.insert_or_assign(key, TarvikValue::text({}));
                       });
                       save();
                   },
                   [&](const TarvikAction::Append& append) {
                       // The id is made here once and shared by the live row, the saver's copy and
                       // the push, so later changes find the same row in all three.
                       Record row{tarvik::Uuid::random(), {}};
                       for (const auto& [name, source] : append.fields)
                           row.fields.emplace(name, resolve(source, record));
                       // A form sent with every input left empty adds nothing.
                       if (std::none_of(row.fields.begin(), row.fields.end(),
                                        [](const auto& entry) { return !entry.second.asText().empty(); }))
                           return;
                       // Read before the mutation, as saveChange needs the revision the saver's
                       // copy is compared with.
                       const auto before = collections.revision();
                       // Appending to a name that has no entry yet creates the collection; the
                       // change replayed for the saver does the same.
                       collections.mutate([&](Collections& rows) { rows[append.collection].push_back(row); });
                       noteChange(append.collection, row.id, false);
                       saveChange(before, [collection = append.collection, row](Collections& rows) {
                           rows[collection].push_back(row);
                       });
                       queuePush(append.collection, row.id, row.fields);
                   },
                   [&](const TarvikAction::DeleteCurrent& remove) {
                       if (!record)
                           return;
                       // One function serves both the live rows and the saver's copy. It captures
                       // by value because the saver runs it later, when the action and record may
                       // be gone. A collection that is not there is not created.
                       const auto removeFrom = [collection = remove.collection, id = record->id](Collections& rows) {
                           if (const auto found = rows.find(collection); found != rows.end())
                               std::erase_if(found->second, [&](const Record& row) { return row.id == id; });
                       };
                       const auto before = collections.revision();
                       collections.mutate(removeFrom);
                       // Without this note, a pull already under way could bring the deleted row
                       // back from an answer given before the deletion.
                       noteChange(remove.collection, record->id, true);
                       saveChange(before, removeFrom);
                       queuePush(remove.collection, record->id, std::nullopt);
                   },
                   [&](const TarvikAction::ToggleField& toggle) {
                       if (!record)
                           return;
                       // The row is looked up among the live ones because `record` may be out of
                       // date. Looking through peek first means that a row already gone causes no
                       // notification, save or push.
                       const auto& live = collections.peek();
                       const auto list = live.find(toggle.collection);
                       if (list == live.end())
                           return;
                       const auto position = std::find_if(list->second.begin(), list->second.end(),
                                                          [&](const Record& row) { return row.id == record->id; });
                       if (position == list->second.end())
                           return;
                       // Kept as an index because the iterator belongs to the read-only view,
                       // while the change is made through the reference that mutate gives.
                       const auto index = static_cast<std::size_t>(position - list->second.begin());
                       Record changed;
                       const auto before = collections.revision();
                       collections.mutate([&](Collections& rows) {
                           Record& row = rows[toggle.collection][index];
                           const auto current = row.fields.find(toggle.field);
                           // A missing field counts as off, so the first toggle sets it to true
                           // and the second to false.
                           const bool flag = current == row.fields.end() || !current->second.asFlag();
                           row.fields.insert_or_assign(toggle.field, TarvikValue::flag(flag));
                           changed = row;
                       });
                       noteChange(toggle.collection, changed.id, false);
                       saveChange(before, [collection = toggle.collection, changed](Collections& rows) {
                           auto& list = rows[collection];
                           // The whole changed row is copied over the saver's one, found by id
                           // rather than by the live index.
                           const auto row = std::find_if(list.begin(), list.end(),
                                                         [&](const Record& each) { return each.id == changed.id; });
                           if (row != list.end())
                               *row = changed;
                       });
                       queuePush(toggle.collection, changed.id, changed.fields);
                   },
               },
               action.kind());
}

// Reads through get, so a view that calls this is notified when the rows change. A toggle then
// leaves the ids equal and returns the same pointer, while an append, deletion or move builds a
// new list.
std::shared_ptr<const std::vector<std::string>> TarvikAppStore::rowIDs(const std::string& collection) const
{
    const auto& live = collections.get();
    const auto found = live.find(collection);
    if (found == live.end())
        return std::make_shared<const std::vector<std::string>>();
    const std::vector<Record>& rows = found->second;
    RowIDs& kept = m_rowIDs[collection];
    // The check on `text` matters for an empty collection: on the first call both id lists are
    // empty and would compare equal with no list to return. The four-iterator form of equal also
    // tells lists of different length apart.
    const bool same = kept.text && std::equal(kept.ids.begin(), kept.ids.end(), rows.begin(), rows.end(),
                                              [](const tarvik::Uuid& id, const Record& row) { return id == row.id; });
    if (same)
        return kept.text;
    kept.ids.clear();
    kept.ids.reserve(rows.size());
    std::vector<std::string> text;
    text.reserve(rows.size());
    for (const Record& row : rows) {
        kept.ids.push_back(row.id);
        text.push_back(row.id.string());
    }
    kept.text = std::make_shared<const std::vector<std::string>>(std::move(text));
    return kept.text;
}

// State and rows are read through get, so a view that resolves a source while drawing is drawn
// again when they change.
TarvikValue TarvikAppStore::resolve(const TarvikSource& source, const std::optional<Record>& record) const
{
    const auto rowsOf = [this](const std::string& collection) -> const std::vector<Record>* {
        const auto& live = collections.get();
        const auto found = live.find(collection);
        return found == live.end() ? nullptr : &found->second;
    };
    return std::visit(tarvik::Overloaded{
                          [](const TarvikSource::Literal& literal) { return TarvikValue::text(literal.text); },
                          [&](const TarvikSource::Field& field) {
                              if (record) {
                                  if (const auto found = record->fields.find(field.name); found != record->fields.end())
                                      return found->second;
                              }
                              return TarvikValue::text({});
                          },
                          [&](const TarvikSource::State& key) {
                              const auto& values = state.get();
                              const auto found = values.find(key.key);
                              return found == values.end() ? TarvikValue::text({}) : found->second;
                          },
                          [&](const TarvikSource::Count& count) {
                              const auto* rows = rowsOf(count.collection);
                              return TarvikValue::number(rows ? static_cast<double>(rows->size()) : 0);
                          },
                          [&](const TarvikSource::CountWhere& count) {
                              const auto* rows = rowsOf(count.collection);
                              if (!rows)
                                  return TarvikValue::number(0);
                              // A row without the field is not counted: with true, false and no
                              // value in three rows, the answer is 1.
                              const auto matching = std::count_if(rows->begin(), rows->end(), [&](const Record& row) {
                                  const auto found = row.fields.find(count.field);
                                  return found != row.fields.end() && found->second.asFlag();
                              });
                              return TarvikValue::number(static_cast<double>(matching));
                          },
                      },
                      source.kind());
}

namespace {

// Depth first through the containers a button can sit in; every other kind ends the search.
std::optional<TarvikAction> buttonActionWithin(const TarvikElement& element, const std::string& label)
{
    return std::visit(
        [&]<class Kind>(const Kind& kind) -> std::optional<TarvikAction> {
            if constexpr (std::is_same_v<Kind, TarvikElement::Button>) {
                if (kind.label == label)
                    return kind.action;
            } else if constexpr (std::is_same_v<Kind, TarvikElement::List>) {
                // A list holds a single row element for all its rows, so an action found in it may
                // still need a current record when it is performed.
                return buttonActionWithin(kind.row, label);
            } else if constexpr (std::is_same_v<Kind, TarvikElement::Column> ||
                                 std::is_same_v<Kind, TarvikElement::Row> ||
                                 std::is_same_v<Kind, TarvikElement::Card>) {
                for (const TarvikElement& child : kind.children) {
                    if (auto found = buttonActionWithin(child, label))
                        return found;
                }
            }
            return std::nullopt;
        },
        element.kind());
}

} // namespace

std::optional<TarvikAction> TarvikAppStore::action(const std::string& forButton) const
{
    for (const TarvikScreenDoc& screen : document.get().screens) {
        if (auto found = buttonActionWithin(screen.root, forButton))
            return found;
    }
    return std::nullopt;
}

// The first declaration of the name settles it: if that one is not synced the answer is empty,
// even if a later one with the same name is.
std::optional<std::string> TarvikAppStore::shareIDOf(const std::string& collection) const
{
    for (const TarvikCollectionDoc& declared : document.peek().collections) {
        if (declared.name == collection)
            return isSyncedCollection(declared) ? declared.shareID : std::nullopt;
    }
    return std::nullopt;
}

// More than one pull of a collection can be waiting, for example one from replace and one asked
// for by a caller, so every matching watch is told. With no pull under way nothing is recorded.
void TarvikAppStore::noteChange(const std::string& collection, const tarvik::Uuid& id, bool deleted)
{
    for (const auto& watch : m_watches) {
        if (watch->collection != collection)
            continue;
        if (deleted) {
            watch->changed.erase(id);
            watch->deleted.insert(id);
        } else {
            watch->changed.insert(id);
        }
    }
}

void TarvikAppStore::queuePush(const std::string& collection, const tarvik::Uuid& rowID,
                               std::optional<TarvikRecordRow> fields)
{
    const auto shareID = shareIDOf(collection);
    if (!shareID)
        return;
    // Must be read before the next line, whose operator[] creates the lane and would make it look
    // busy.
    const bool idle = !m_pushLanes.contains(collection);
    std::deque<Push>& waiting = m_pushLanes[collection].waiting;
    // A change still waiting is overtaken by the row's newer one: the share needs only the latest.
    std::erase_if(waiting, [&](const Push& push) { return push.rowID == rowID; });
    waiting.push_back({*shareID, rowID, std::move(fields)});
    if (idle)
        sendNextPush(collection);
}

// Started by queuePush for an idle lane, then called again by the job each push hands back, so one
// push of a collection is out at a time.
void TarvikAppStore::sendNextPush(const std::string& collection)
{
    const auto lane = m_pushLanes.find(collection);
    if (lane == m_pushLanes.end())
        return;
    if (lane->second.waiting.empty()) {
        // Removing the empty lane is what marks the collection idle, both for queuePush and for
        // isPushing.
        m_pushLanes.erase(lane);
        return;
    }
    Push push = std::move(lane->second.waiting.front());
    lane->second.waiting.pop_front();
    m_work.start([this, collection, push = std::move(push)](std::stop_token stop) -> tarvik::WorkHandoff::Job {
        if (push.fields)
            TarvikSharedCollectionSync::upsert(push.shareID, push.rowID, *push.fields, stop);
        else
            TarvikSharedCollectionSync::softDelete(push.shareID, push.rowID, stop);
        return [this, collection] { sendNextPush(collection); };
    });
}

// The collections are copied, so a document replaced in the meantime does not alter a pull under
// way. When none is synced, `finished` runs before this call returns.
void TarvikAppStore::pullSharedCollections(std::function<void()> finished)
{
    auto pending = std::make_shared<std::vector<TarvikCollectionDoc>>();
    for (const TarvikCollectionDoc& collection : document.peek().collections) {
        if (isSyncedCollection(collection))
            pending->push_back(collection);
    }
    // pullNext takes from the back, so the reversal keeps document order: A, B, C is stored as C,
    // B, A and A is pulled first.
    std::reverse(pending->begin(), pending->end());
    pullNext(std::move(pending), std::move(finished));
}

void TarvikAppStore::pullNext(std::shared_ptr<std::vector<TarvikCollectionDoc>> pending, std::function<void()> finished)
{
    if (pending->empty()) {
        if (finished)
            finished();
        return;
    }
    TarvikCollectionDoc collection = std::move(pending->back());
    pending->pop_back();
    auto watch = std::make_shared<PullWatch>(PullWatch{collection.name, {}, {}});
    // Registered before the worker starts, so no change can slip in between the request and the
    // watching. The worker only carries the pointer along; the sets are used by the store's own
    // code.
    m_watches.push_back(watch);
    m_work.start([this, shareID = *collection.shareID, watch, pending,
                  finished = std::move(finished)](std::stop_token stop) mutable -> tarvik::WorkHandoff::Job {
        std::vector<Record> pulled;
        try {
            for (auto& row : TarvikSharedCollectionSync::pull(shareID, stop)) {
                // The backend's row id stays the row's id, so a later change or deletion reaches
                // the same shared row instead of adding a copy.
                const auto id = tarvik::Uuid::parse(row.rowID).value_or(tarvik::Uuid::random());
                pulled.push_back({id, std::move(row.fields)});
            }
        } catch (const std::exception&) {
            // A failed pull leaves the collection's local rows; the next collection is still pulled.
        }
        return [this, watch, pending, finished = std::move(finished), pulled = std::move(pulled)]() mutable {
            std::erase(m_watches, watch);
            // A failed pull and a share without rows both arrive as an empty list, and both leave
            // the local rows as they are.
            if (!pulled.empty())
                takePulledRows(*watch, std::move(pulled));
            pullNext(pending, std::move(finished));
        };
    });
}

// Say the local rows are A, B, C, D with B and D changed and E deleted during the pull, and the
// share sends B, C, E, F. The result is the local B, the pulled C and F, then the local D. A goes,
// as the share did not send it and it was not changed meanwhile.
void TarvikAppStore::takePulledRows(const PullWatch& watch, std::vector<Record> pulled)
{
    collections.mutate([&](Collections& rows) {
        std::vector<Record>& local = rows[watch.collection];
        std::vector<Record> taken;
        taken.reserve(pulled.size());
        std::set<tarvik::Uuid> seen;
        const auto localRow = [&](const tarvik::Uuid& id) {
            return std::find_if(local.begin(), local.end(), [&](const Record& row) { return row.id == id; });
        };
        for (Record& row : pulled) {
            // A deleted row is skipped before it enters `seen`, and of rows sent twice under one
            // id the first is used.
            if (watch.deleted.contains(row.id) || !seen.insert(row.id).second)
                continue;
            const auto kept = watch.changed.contains(row.id) ? localRow(row.id) : local.end();
            // The local row is copied, not moved, because the loop below still reads `local`.
            taken.push_back(kept != local.end() ? *kept : std::move(row));
        }
        // Rows added or changed while the pull waited stay, after the pulled ones.
        for (const Record& row : local) {
            if (watch.changed.contains(row.id) && !seen.contains(row.id))
                taken.push_back(row);
        }
        local = std::move(taken);
    });
    // The rows were mutated without saveChange, so their revision has moved on and save hands over
    // a full copy. Nothing is pushed, since these rows came from the share or were queued by their
    // own actions.
    save();
}
