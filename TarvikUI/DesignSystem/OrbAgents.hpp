#pragma once

#include "TarvikUI/DesignSystem/OrbAgentLook.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The looks of the built-in agents, read once from the "OrbAgents" resource, and the looks derived
// for every other agent from a hash of its id and the words of its work domain.
struct TarvikOrbAgents {
    static const std::vector<TarvikOrbAgentLook>& all();
    // The stored look whose id equals `id` in lower case.
    static std::optional<TarvikOrbAgentLook> look(std::string_view id);
    static TarvikOrbAgentLook derived(std::string_view id, std::string_view domain);

    // Reads a resource file of the "OrbAgents" shape; empty when it is missing or unusable.
    static std::vector<TarvikOrbAgentLook> read(const std::filesystem::path& file);
    static TarvikOrbAgentLook derivedLook(std::string_view id, std::string_view domain);

private:
    static TarvikOrbAgentLook::Attribute attribute(std::string_view domain, std::string_view id, uint64_t seed);
};

namespace tarvik {

// The rest of `text` after `prefix` when it begins with it; nothing otherwise.
inline std::optional<std::string> dropPrefix(std::string_view text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return std::nullopt;
    return std::string(text.substr(prefix.size()));
}

} // namespace tarvik
