#pragma once

#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikViews/Observation.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {
class UserDefaults;
}

// One running app: the document being played, the live rows of its collections and its state map.
// Lives on the main thread; each observed field notifies the views that read it. Rows and state
// are saved under `persistenceKey` in a user-defaults suite of the key's own; shared collections
// are pulled and pushed on workers whose results come back through the main queue.
class TarvikAppStore {
public:
    // One row of a collection; lists of rows are keyed by `id`.
    struct Record {
        tarvik::Uuid id;
        TarvikRecordRow fields{};
        friend bool operator==(const Record&, const Record&) = default;
    };
    using Collections = std::map<std::string, std::vector<Record>>;
    // Called with a screen id to open that screen, with nothing to step back.
    using Navigate = std::function<void(const std::optional<std::string>& screen)>;

    static constexpr std::string_view keyPrefix = "tarvik.app.";

    // Seeds the rows from the document, then overlays the rows and state saved under the key
    // ("tarvik.app." and the document's name when none is given). Saves nothing, fetches nothing.
    explicit TarvikAppStore(TarvikAppDocument document, std::optional<std::string> persistenceKey = std::nullopt,
                            tarvik::MainQueue& queue = tarvik::MainQueue::shared());
    ~TarvikAppStore();
    TarvikAppStore(const TarvikAppStore&) = delete;
    TarvikAppStore& operator=(const TarvikAppStore&) = delete;

    // Assigning any of these replaces the value and does nothing else: nothing is seeded, saved
    // or pushed.
    tarvik::views::Tracked<TarvikAppDocument> document;
    tarvik::views::Tracked<Collections> collections;
    tarvik::views::Tracked<std::map<std::string, TarvikValue>> state;
    // The runtime view replays its reveal whenever this changes.
    tarvik::views::Tracked<std::int64_t> appearanceGeneration{0};

    const std::string& persistenceKey() const { return m_persistenceKey; }
    // The name of the user-defaults suite that holds the saved form of `key`.
    static std::string suiteName(const std::string& key);

    // The rows a collection starts with, each under a fresh id.
    static std::vector<Record> seed(const TarvikCollectionDoc& collection);

    // Writes the rows and state under the key. The rows are copied here only when they were
    // assigned since the last save; changes the store made itself reach the saver row by row.
    void save();
    // Back to the document's seed rows and initial state, with the saved data removed.
    void erase();
    // Plays a new version of the document, keeping the rows and state of the old one; gives
    // shared collections without a usable share id a fresh one, then pulls the shared ones.
    void replace(TarvikAppDocument newDocument, bool animate);
    // A text value under the key; does not save.
    void setState(const std::string& key, const std::string& text);

    // Carries the action out against the rows and state; `record` is the current row of the
    // element that acts. Changing actions save, then push the changed row without waiting; the
    // pushes of one collection reach the share one after another, in the order of the changes.
    void perform(const TarvikAction& action, const std::optional<Record>& record, const Navigate& navigate);
    // The ids of a collection's rows as text, in order; none for a collection that is not there. The
    // very same list comes back while no row comes, goes or moves, which tells a lazy stack given it
    // that its rows are the ones it has.
    std::shared_ptr<const std::vector<std::string>> rowIDs(const std::string& collection) const;
    // The source's value now; missing things give empty text or 0.
    TarvikValue resolve(const TarvikSource& source, const std::optional<Record>& record) const;
    // The action of the first button, in document order, whose label is `label`.
    std::optional<TarvikAction> action(const std::string& forButton) const;

    // Pulls the live rows of every shared collection, one collection after another, each
    // replacing the local rows when it brings any. `finished` runs on the main thread when the
    // last collection has been pulled.
    void pullSharedCollections(std::function<void()> finished = {});
    // Whether pushes of changed rows are still on their way to the backend.
    bool isPushing() const { return !m_pushLanes.empty(); }

private:
    struct PullWatch;
    struct SavedCopy;
    // A change of the rows to make in the saver's copy, as it was made in the live rows.
    using RowChange = std::function<void(Collections&)>;
    // A row's change on its way to the share: its fields, or nothing for a deletion.
    struct Push {
        std::string shareID;
        tarvik::Uuid rowID;
        std::optional<TarvikRecordRow> fields;
    };
    // The pushes of one collection, sent one after another so that the share takes a row's
    // changes in the order they were made.
    struct PushLane {
        std::deque<Push> waiting;
    };

    // Takes the rows and state saved under the key; false when none are saved or they do not read.
    bool load();
    void queuePush(const std::string& collection, const tarvik::Uuid& rowID, std::optional<TarvikRecordRow> fields);
    void sendNextPush(const std::string& collection);
    // The share id of the document's first collection of that name, when it takes part in sharing.
    std::optional<std::string> shareIDOf(const std::string& collection) const;
    void pullNext(std::shared_ptr<std::vector<TarvikCollectionDoc>> pending, std::function<void()> finished);
    void noteChange(const std::string& collection, const tarvik::Uuid& id, bool deleted);
    void takePulledRows(const PullWatch& watch, std::vector<Record> pulled);
    // Saves after the store changed the rows by `change` alone, the rows' revision being
    // `revisionBefore` just before: the saver is handed that change instead of a copy of every row.
    void saveChange(std::uint64_t revisionBefore, RowChange change);
    // Hands the saver the state, and `change` unless it is empty, then asks for a write.
    void handOver(RowChange change);

    std::string m_persistenceKey;
    std::shared_ptr<tarvik::UserDefaults> m_defaults;
    std::shared_ptr<SavedCopy> m_saved;
    // The revision of the rows the saver's copy stands for; none before the first save.
    std::optional<std::uint64_t> m_savedRevision;
    tarvik::WorkHandoff m_work;
    std::vector<std::shared_ptr<PullWatch>> m_watches;
    // The last id lists `rowIDs` gave, by collection, with the ids they were made from.
    struct RowIDs {
        std::vector<tarvik::Uuid> ids;
        std::shared_ptr<const std::vector<std::string>> text;
    };
    mutable std::map<std::string, RowIDs> m_rowIDs;
    // A collection has a lane while one of its pushes is being sent.
    std::map<std::string, PushLane> m_pushLanes;
};
