#pragma once

#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikUI/DesignScreen/MadeItem.hpp"
#include "TarvikViews/Observation.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {
class UserDefaults;
}

// One thing a person made with a tool. The library keeps its title and kind, not its content.
struct TarvikLibraryItem {
    tarvik::Uuid id;
    std::string title;
    TarvikTool tool = TarvikTool::docs;
    tarvik::Date createdAt;
    std::optional<std::string> sourceTitle = std::nullopt;
    std::optional<tarvik::Bytes> previewData = std::nullopt;

    TarvikMadeItem asMadeItem() const { return {id, title, tool}; }

    friend bool operator==(const TarvikLibraryItem&, const TarvikLibraryItem&) = default;
};

template <>
struct tarvik::json::Coding<TarvikLibraryItem> {
    static Value encode(const TarvikLibraryItem& value);
    static TarvikLibraryItem decode(const Value& value, const Path& path);
};

// Which made things the library screen shows: all of them, or those of one tool kind.
struct TarvikLibraryFilter {
    std::optional<TarvikTool> tool; // none: all

    static TarvikLibraryFilter all() { return {}; }
    static TarvikLibraryFilter of(TarvikTool tool) { return {tool}; }
    // "all", then every tool kind in its order.
    static std::vector<TarvikLibraryFilter> allCases();

    std::string id() const;
    std::string localizedName() const;
    bool passes(const TarvikLibraryItem& item) const { return !tool || item.tool == *tool; }

    friend bool operator==(const TarvikLibraryFilter&, const TarvikLibraryFilter&) = default;
};

// The items the filter passes that hold the query (trimmed) in their title, their tool's name or
// their source title, ignoring letter case in the current locale; in list order.
std::vector<TarvikLibraryItem> filteredLibraryItems(const std::vector<TarvikLibraryItem>& items,
                                                    const TarvikLibraryFilter& filter, std::string_view query);
// The same, as positions in `items`.
std::vector<std::size_t> filteredLibraryIndices(const std::vector<TarvikLibraryItem>& items,
                                                const TarvikLibraryFilter& filter, std::string_view query);

// The made things, newest first when read, kept whole in user defaults after every change. Lives on
// the main thread.
class TarvikLibraryStore {
public:
    static constexpr std::string_view defaultsKey = "tarvik.library.items";
    // Where a stored list that did not read whole is kept before the first write replaces it.
    static constexpr std::string_view unreadableKey = "tarvik.library.items.unreadable";

    explicit TarvikLibraryStore(std::shared_ptr<tarvik::UserDefaults> defaults);
    ~TarvikLibraryStore();
    TarvikLibraryStore(const TarvikLibraryStore&) = delete;
    TarvikLibraryStore& operator=(const TarvikLibraryStore&) = delete;
    // Over the standard user defaults, made and read on first use.
    static TarvikLibraryStore& shared();

    // Reads the stored list item by item: an item that does not read is left out alone.
    void load();
    // Each puts the item first and writes the list; a failed save throws FileError.
    void add(TarvikLibraryItem item);
    void add(std::string title, TarvikTool tool, std::optional<std::string> sourceTitle = std::nullopt,
             std::optional<tarvik::Bytes> previewData = std::nullopt);
    void remove(const tarvik::Uuid& id);
    std::vector<TarvikMadeItem> madeItems() const;

    tarvik::views::Tracked<std::vector<TarvikLibraryItem>> items;
    // Set when the last load left out anything it could not read; the screen says so once.
    tarvik::views::Tracked<bool> someUnreadable{false};

private:
    void persist();

    std::shared_ptr<tarvik::UserDefaults> m_defaults;
    // Each item's JSON as last written, by id, with the item it was made from: a write encodes
    // only what changed since, so an add does not turn every preview into Base64 again.
    struct Written;
    std::unique_ptr<Written> m_written;
    // The stored value as it was when it did not read whole, until it is kept aside.
    std::unique_ptr<tarvik::json::Value> m_unread;
};
