#pragma once

#include "TarvikViews/LoadedImage.hpp"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TarvikUIBundle;

namespace tarvik {

// The agent pictures of one resource bundle. A loaded picture is kept for the life of the object,
// so lists of faces do not read files again while scrolling; a missing one is looked for again on
// every request.
class AgentPictures {
public:
    explicit AgentPictures(const TarvikUIBundle& bundle) : m_bundle(bundle) {}

    // The picture "<name>.<extension>". A name that could leave the bundle's folder answers none.
    std::optional<views::LoadedImage> image(std::string_view name, std::string_view extension) const;
    // Task picture number `index` + 1 of an agent.
    std::optional<views::LoadedImage> task(std::string_view id, std::size_t index) const;
    // A portrait of a related catalogue agent for an agent without one: the same id always borrows
    // the same portrait, from its own work domain first. An id that could not name a picture of its
    // own borrows none.
    std::optional<views::LoadedImage> stand(std::string_view id) const;

private:
    std::optional<views::LoadedImage> portrait(std::string_view id) const;

    // The sorted catalogue agents with a portrait of their own, of one work domain (by its number)
    // or, under -1, of all. Found once: the catalogue's portraits ship with the application, and
    // looking for each of them again for every borrowed face asked the file system dozens of times
    // per card drawn.
    const std::vector<std::string>& withPortraits(int domain) const;

    const TarvikUIBundle& m_bundle;
    mutable std::mutex m_mutex;
    mutable std::map<std::string, views::LoadedImage, std::less<>> m_cache;
    mutable std::map<int, std::vector<std::string>> m_withPortraits;
};

} // namespace tarvik

// Where agents' portraits and task pictures come from: the application's resources, read through
// one cache for the whole process.
struct TarvikAgentArt {
    // Agents whose pictures are filed under another name.
    static const std::map<std::string, std::string, std::less<>>& aliases();
    // The name an agent's pictures are filed under.
    static std::string slug(std::string_view id);

    static std::optional<tarvik::views::LoadedImage> image(std::string_view name, std::string_view extension);
    static std::optional<tarvik::views::LoadedImage> task(std::string_view id, std::size_t index);
    static std::optional<tarvik::views::LoadedImage> stand(std::string_view id);

    static const tarvik::AgentPictures& pictures();
};
