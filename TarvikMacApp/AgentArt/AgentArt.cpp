/*
 * Turns agent ids into picture names and loads the pictures from a resource bundle; the lookups
 * end in one function that checks the name, then the cache, then the bundle. Two maps filled on
 * demand share one mutex, held around map access but not while files are read. An agent without a
 * portrait borrows one, picked by hashing its id over a sorted list of agents that have one. The
 * static functions forward to a single process-wide instance.
 */
#include "TarvikMacApp/AgentArt/AgentArt.hpp"

#include "TarvikKit/Catalogue/Catalogue.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/SafeName.hpp"
#include "TarvikServices/Bundle/UIBundle.hpp"

#include <algorithm>
#include <vector>

using tarvik::views::LoadedImage;

namespace tarvik {

std::optional<LoadedImage> AgentPictures::image(std::string_view name, std::string_view extension) const
{
    // Names are made from agent ids, which arrive from outside (shared links, model output).
    if (!isSafeNameComponent(name) || !isSafeNameComponent(extension))
        return std::nullopt;
    const std::string key = std::string(name) + "." + std::string(extension);
    {
        std::lock_guard lock(m_mutex);
        if (auto cached = m_cache.find(key); cached != m_cache.end())
            return cached->second;
    }
    const auto file = m_bundle.resource(name, extension);
    if (!file)
        return std::nullopt;
    auto loaded = LoadedImage::fromFile(*file);
    if (!loaded)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    // Two threads may load the same picture at once; the first to get here is kept, and both
    // return that one.
    return m_cache.try_emplace(key, *loaded).first->second;
}

const std::vector<std::string>& AgentPictures::withPortraits(int domain) const
{
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_withPortraits.find(domain); found != m_withPortraits.end())
            return found->second;
    }
    // The search runs unlocked because portrait() takes the same non-recursive mutex through
    // image().
    std::vector<std::string> ids;
    for (const auto& definition :
         domain < 0 ? TarvikCatalogue::all() : TarvikCatalogue::agents(static_cast<TarvikDomain>(domain)))
        if (portrait(definition.id))
            ids.push_back(definition.id);
    // UTF-8 byte order is code point order.
    std::sort(ids.begin(), ids.end());
    std::lock_guard lock(m_mutex);
    // The reference outlives the lock: map nodes do not move, and entries are neither replaced nor
    // erased.
    return m_withPortraits.try_emplace(domain, std::move(ids)).first->second;
}

std::optional<LoadedImage> AgentPictures::portrait(std::string_view id) const
{
    return image("agent-" + TarvikAgentArt::slug(id), "png");
}

std::optional<LoadedImage> AgentPictures::task(std::string_view id, std::size_t index) const
{
    return image("agent-" + TarvikAgentArt::slug(id) + "-task" + std::to_string(index + 1), "jpg");
}

std::optional<LoadedImage> AgentPictures::stand(std::string_view id) const
{
    // An id that cannot name a picture of its own is not lent one either.
    if (!isSafeNameComponent(id))
        return std::nullopt;
    const std::vector<std::string>* candidates = &withPortraits(static_cast<int>(TarvikOrbCopy::domain(id)));
    if (candidates->empty())
        candidates = &withPortraits(-1);
    if (candidates->empty())
        return std::nullopt;
    // The sorted order keeps the choice repeatable: a hash of 12 over 5 candidates picks index 2.
    // The check above keeps the modulo from dividing by zero.
    return portrait((*candidates)[djb2_64(id) % candidates->size()]);
}

} // namespace tarvik

const std::map<std::string, std::string, std::less<>>& TarvikAgentArt::aliases()
{
    // "orb" shares the pictures of "ambrel", so its portrait is "agent-ambrel.png".
    static const std::map<std::string, std::string, std::less<>> table{{"orb", "ambrel"}};
    return table;
}

std::string TarvikAgentArt::slug(std::string_view id)
{
    if (auto alias = aliases().find(id); alias != aliases().end())
        return alias->second;
    return std::string(id);
}

std::optional<LoadedImage> TarvikAgentArt::image(std::string_view name, std::string_view extension)
{
    return pictures().image(name, extension);
}

std::optional<LoadedImage> TarvikAgentArt::task(std::string_view id, std::size_t index)
{
    return pictures().task(id, index);
}

std::optional<LoadedImage> TarvikAgentArt::stand(std::string_view id)
{
    return pictures().stand(id);
}

const tarvik::AgentPictures& TarvikAgentArt::pictures()
{
    static const tarvik::AgentPictures shared(TarvikUIBundle::tarvikUI());
    return shared;
}
