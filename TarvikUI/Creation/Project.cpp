/*
 * Looks up the text forms of project kinds and hashes project values. The kind functions rest on
 * one table of enumerators and names: raw values come from it, raw text is matched against it, and
 * the localization keys are built from the raw value. The two hash operators feed the fields that
 * equality compares, so equal values hash alike.
 */
#include "TarvikUI/Creation/Project.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

namespace tarvik::projectKind {

std::vector<TarvikProjectKind> allCases()
{
    std::vector<TarvikProjectKind> kinds;
    for (const auto& [kind, name] : tarvik::EnumNames<TarvikProjectKind>::table)
        kinds.push_back(kind);
    return kinds;
}

std::string_view rawValue(TarvikProjectKind kind)
{
    return tarvik::rawName(kind);
}

std::optional<TarvikProjectKind> fromRawValue(std::string_view text)
{
    return tarvik::enumFromRawName<TarvikProjectKind>(text);
}

std::string_view symbol(TarvikProjectKind kind)
{
    switch (kind) {
    case TarvikProjectKind::app: return "square.grid.2x2";
    case TarvikProjectKind::site: return "globe";
    case TarvikProjectKind::game: return "gamecontroller";
    case TarvikProjectKind::dashboard: return "chart.bar";
    case TarvikProjectKind::automation: return "bolt";
    case TarvikProjectKind::other: return "folder";
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return "folder";
}

std::string localizedName(TarvikProjectKind kind)
{
    return TarvikL10n::s("project." + std::string(rawValue(kind)));
}

std::string localizedDetail(TarvikProjectKind kind)
{
    return TarvikL10n::s("project." + std::string(rawValue(kind)) + ".detail");
}

} // namespace tarvik::projectKind

std::size_t std::hash<TarvikProjectFile>::operator()(const TarvikProjectFile& file) const noexcept
{
    return tarvik::HashFeed().add(file.id).add(file.name).add(file.icon).value();
}

std::size_t std::hash<TarvikProject>::operator()(const TarvikProject& project) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(project.id()).add(project.name).add(std::string(tarvik::rawName(project.kind))).add(project.summary);
    // A presence mark first, so that no icon and an empty icon hash apart as they compare apart.
    feed.add(project.iconData.has_value());
    // The view spans the icon's bytes with an explicit length, so a zero byte inside the picture
    // does not end it.
    if (project.iconData)
        feed.add(std::string_view(reinterpret_cast<const char*>(project.iconData->data()), project.iconData->size()));
    // The count goes in before the files, so the hash input also tells where the list ends.
    feed.add(project.files.size());
    for (const auto& file : project.files)
        feed.add(file);
    return feed.add(project.updated).add(project.isPinned).value();
}
