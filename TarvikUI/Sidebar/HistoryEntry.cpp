#include "TarvikUI/Sidebar/HistoryEntry.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"

std::size_t std::hash<TarvikHistoryEntry>::operator()(const TarvikHistoryEntry& entry) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(entry.id).add(entry.title).add(entry.time).add(entry.isPinned).add(static_cast<int>(entry.platform));
    // The presence mark keeps an absent tool apart from every present one.
    feed.add(entry.tool.has_value());
    if (entry.tool)
        feed.add(static_cast<int>(*entry.tool));
    return feed.value();
}

namespace tarvik::json {

Value Coding<TarvikHistoryEntry>::encode(const TarvikHistoryEntry& entry)
{
    return ObjectWriter()
        .set("id", entry.id)
        .set("title", entry.title)
        .set("time", entry.time)
        .set("isPinned", entry.isPinned)
        .set("platform", entry.platform)
        .set("tool", entry.tool)
        .take();
}

TarvikHistoryEntry Coding<TarvikHistoryEntry>::decode(const Value& value, const Path& path)
{
    const ObjectReader reader(value, path);
    // One key at a time, in field order, so the error names the first bad key.
    Uuid id = reader.required<Uuid>("id");
    std::string title = reader.required<std::string>("title");
    std::string time = reader.required<std::string>("time");
    const bool isPinned = reader.required<bool>("isPinned");
    const auto platform = reader.required<TarvikPlatform>("platform");
    const auto tool = reader.optional<TarvikTool>("tool");
    return TarvikHistoryEntry(id, std::move(title), std::move(time), isPinned, platform, tool);
}

} // namespace tarvik::json
