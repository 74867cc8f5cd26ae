/*
 * Keeps a list of made things in user defaults as one JSON array and narrows it for display.
 * Loading decodes the array element by element and sorts it by date; adding and removing change
 * the observed list first and then rewrite the whole array. The store holds the JSON of the last
 * write, so unchanged items are not encoded again. A stored value that did not read whole is held
 * in memory until the next write puts it under a second key. Filtering works apart from the store,
 * on whatever list it is given.
 */
#include "TarvikUI/Library/Library.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/LocalizedSearch.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace tarvik::json {

Value Coding<TarvikLibraryItem>::encode(const TarvikLibraryItem& value)
{
    ObjectWriter writer;
    writer.set("id", value.id).set("title", value.title).set("tool", value.tool).set("createdAt", value.createdAt);
    writer.set("sourceTitle", value.sourceTitle).set("previewData", value.previewData);
    return writer.take();
}

TarvikLibraryItem Coding<TarvikLibraryItem>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // The braces fill the item by position, so this order must follow the member order in the
    // struct. Only sourceTitle and previewData may be absent.
    return {o.required<Uuid>("id"),        o.required<std::string>("title"),       o.required<TarvikTool>("tool"),
            o.required<Date>("createdAt"), o.optional<std::string>("sourceTitle"), o.optional<Bytes>("previewData")};
}

} // namespace tarvik::json

std::vector<TarvikLibraryFilter> TarvikLibraryFilter::allCases()
{
    std::vector<TarvikLibraryFilter> filters{all()};
    for (const auto& [tool, name] : tarvik::EnumNames<TarvikTool>::table)
        filters.push_back(of(tool));
    return filters;
}

std::string TarvikLibraryFilter::id() const
{
    // The raw tool name doubles as the filter's id, so no tool may have the raw name "all".
    return tool ? std::string(tarvik::rawName(*tool)) : std::string("all");
}

std::string TarvikLibraryFilter::localizedName() const
{
    return tool ? tarvik::localizedName(*tool) : TarvikL10n::s("library.filter.all");
}

// Returns ascending positions, which hold only as long as the items vector is not changed. A query
// of nothing but spaces counts as no query, and then the tool filter alone decides.
std::vector<std::size_t> filteredLibraryIndices(const std::vector<TarvikLibraryItem>& items,
                                                const TarvikLibraryFilter& filter, std::string_view query)
{
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(query);
    std::vector<std::size_t> kept;
    if (trimmed.empty()) {
        for (std::size_t index = 0; index < items.size(); ++index)
            if (filter.passes(items[index]))
                kept.push_back(index);
        return kept;
    }
    tarvik::text::LocalizedSearch search(trimmed);
    // Ten tool names, looked through once rather than once per item.
    std::array<bool, tarvik::allTools.size()> nameHolds{};
    for (std::size_t tool = 0; tool < tarvik::allTools.size(); ++tool)
        nameHolds[tool] = search.foundIn(tarvik::localizedName(tarvik::allTools[tool]));
    for (std::size_t index = 0; index < items.size(); ++index) {
        const TarvikLibraryItem& item = items[index];
        // nameHolds is filled by position in allTools but read by enum value, so allTools must
        // list the tools in the order of their values, starting at zero. A tool name that matches
        // lets through all of that tool's items that pass the filter, whatever their titles.
        if (filter.passes(item) && (search.foundIn(item.title) || nameHolds[static_cast<std::size_t>(item.tool)] ||
                                    (item.sourceTitle && search.foundIn(*item.sourceTitle))))
            kept.push_back(index);
    }
    return kept;
}

std::vector<TarvikLibraryItem> filteredLibraryItems(const std::vector<TarvikLibraryItem>& items,
                                                    const TarvikLibraryFilter& filter, std::string_view query)
{
    std::vector<TarvikLibraryItem> kept;
    for (const std::size_t index : filteredLibraryIndices(items, filter, query))
        kept.push_back(items[index]);
    return kept;
}

struct TarvikLibraryStore::Written {
    struct Encoded {
        TarvikLibraryItem item;
        tarvik::json::Value json;
    };
    std::unordered_map<tarvik::Uuid, Encoded> items;
};

TarvikLibraryStore::TarvikLibraryStore(std::shared_ptr<tarvik::UserDefaults> defaults)
    : m_defaults(std::move(defaults)), m_written(std::make_unique<Written>())
{
    load();
}

// Defaulted here rather than in the header because unique_ptr needs the complete Written type to
// delete it.
TarvikLibraryStore::~TarvikLibraryStore() = default;

TarvikLibraryStore& TarvikLibraryStore::shared()
{
    static TarvikLibraryStore store(tarvik::UserDefaults::standard());
    return store;
}

void TarvikLibraryStore::load()
{
    std::vector<TarvikLibraryItem> read;
    bool whole = true;
    const auto stored = m_defaults->value(defaultsKey);
    if (stored && stored->is_array()) {
        std::size_t index = 0;
        for (const auto& element : *stored) {
            try {
                read.push_back(tarvik::json::decode<TarvikLibraryItem>(element, tarvik::json::Path().child(index)));
            } catch (const tarvik::json::DecodeError&) {
                whole = false;
            }
            // Counts elements that failed too, so the path given to the decoder is the position in
            // the stored array.
            ++index;
        }
    } else if (stored) {
        whole = false;
    }
    // A later write would replace what did not read; it is kept aside first.
    m_unread = whole ? nullptr : std::make_unique<tarvik::json::Value>(*stored);
    // Stable, so items with the same date keep their stored order.
    std::stable_sort(read.begin(), read.end(),
                     [](const TarvikLibraryItem& a, const TarvikLibraryItem& b) { return a.createdAt > b.createdAt; });
    items = std::move(read);
    someUnreadable = !whole;
}

void TarvikLibraryStore::add(TarvikLibraryItem item)
{
    // The item goes first whatever its date; an older date moves it down only at the next load.
    // The list has already changed if the write then throws.
    items.mutate([&](std::vector<TarvikLibraryItem>& list) { list.insert(list.begin(), std::move(item)); });
    persist();
}

void TarvikLibraryStore::add(std::string title, TarvikTool tool, std::optional<std::string> sourceTitle,
                             std::optional<tarvik::Bytes> previewData)
{
    add({tarvik::Uuid::random(), std::move(title), tool, tarvik::SystemClock::shared().now(), std::move(sourceTitle),
         std::move(previewData)});
}

void TarvikLibraryStore::remove(const tarvik::Uuid& id)
{
    items.mutate([&](std::vector<TarvikLibraryItem>& list) {
        std::erase_if(list, [&](const TarvikLibraryItem& item) { return item.id == id; });
    });
    persist();
}

std::vector<TarvikMadeItem> TarvikLibraryStore::madeItems() const
{
    std::vector<TarvikMadeItem> made;
    for (const auto& item : items.peek())
        made.push_back(item.asMadeItem());
    return made;
}

void TarvikLibraryStore::persist()
{
    // Must come before the list is written, which replaces the only stored copy. If this write
    // throws, m_unread stays set and the list's key is untouched, so the next change tries again.
    if (m_unread) {
        m_defaults->setValue(unreadableKey, *m_unread);
        m_unread.reset();
    }
    const auto& list = items.peek();
    tarvik::json::Value stored = tarvik::json::Value::array();
    auto& before = m_written->items;
    std::unordered_map<tarvik::Uuid, Written::Encoded> encoded;
    encoded.reserve(list.size());
    for (const auto& item : list) {
        const auto found = before.find(item.id);
        // The id alone is not enough: an item changed under the same id must be encoded anew.
        if (found != before.end() && found->second.item == item) {
            stored.push_back(found->second.json);
            encoded.try_emplace(item.id, std::move(found->second));
            // The entry was moved from, so it must go. A second item with the same id then looks
            // in the new map instead of comparing itself with an emptied entry.
            before.erase(found);
        } else if (const auto again = encoded.find(item.id); again != encoded.end() && again->second.item == item) {
            stored.push_back(again->second.json);
        } else {
            auto json = tarvik::json::encode(item);
            stored.push_back(json);
            encoded.try_emplace(item.id, Written::Encoded{item, std::move(json)});
        }
    }
    m_defaults->setValue(defaultsKey, std::move(stored));
    // Replacing the old map drops the JSON of removed items. If the write above throws, the
    // entries already moved out are lost, which only costs encoding them again next time.
    before = std::move(encoded);
}
