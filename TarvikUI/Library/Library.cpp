#include "TarvikUI/Library/Library.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"

#include <algorithm>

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
    return tool ? std::string(tarvik::rawName(*tool)) : std::string("all");
}

std::string TarvikLibraryFilter::localizedName() const
{
    return tool ? tarvik::localizedName(*tool) : TarvikL10n::s("library.filter.all");
}

std::vector<TarvikLibraryItem> filteredLibraryItems(const std::vector<TarvikLibraryItem>& items,
                                                    const TarvikLibraryFilter& filter, std::string_view query)
{
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(query);
    std::vector<TarvikLibraryItem> kept;
    for (const auto& item : items) {
        if (!filter.passes(item))
            continue;
        using tarvik::text::localizedCaseInsensitiveContains;
        if (trimmed.empty() || localizedCaseInsensitiveContains(item.title, trimmed) ||
            localizedCaseInsensitiveContains(tarvik::localizedName(item.tool), trimmed) ||
            (item.sourceTitle && localizedCaseInsensitiveContains(*item.sourceTitle, trimmed)))
            kept.push_back(item);
    }
    return kept;
}

TarvikLibraryStore::TarvikLibraryStore(std::shared_ptr<tarvik::UserDefaults> defaults) : m_defaults(std::move(defaults))
{
    load();
}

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
            ++index;
        }
    } else if (stored) {
        whole = false;
    }
    // A later write would replace what did not read; it is kept aside first.
    m_unread = whole ? nullptr : std::make_unique<tarvik::json::Value>(*stored);
    std::stable_sort(read.begin(), read.end(),
                     [](const TarvikLibraryItem& a, const TarvikLibraryItem& b) { return a.createdAt > b.createdAt; });
    items = std::move(read);
    someUnreadable = !whole;
}

void TarvikLibraryStore::add(TarvikLibraryItem item)
{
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
    if (m_unread) {
        m_defaults->setValue(unreadableKey, *m_unread);
        m_unread.reset();
    }
    m_defaults->setValue(defaultsKey, tarvik::json::encode(items.peek()));
}
