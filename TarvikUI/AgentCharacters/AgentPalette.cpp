/*
 * Reads agent looks from a bundle's JSON resource and serves them by id, or builds a look for an
 * agent a person made. Reading is all or nothing: one look that fails to decode empties the whole
 * list. The looks are then kept twice, once whole and once without the template entry, and lookups
 * by id or role search the shorter list. The template is reached only as a source of colours for
 * made agents. The shared set is built on first use from the module's own bundle.
 */
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"

#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Bundle/UIBundle.hpp"
#include "TarvikUI/AgentCharacters/AgentResource.hpp"
#include "TarvikUI/DesignSystem/HexColor.hpp"

#include <algorithm>

using tarvik::views::Color;

namespace {

// The id of the entry that lends its colours to made agents; it is kept out of the built-in list.
constexpr std::string_view templateID = "made";

// A colour string that does not read leaves its colour transparent; the look still counts.
Color paletteColor(const tarvik::json::ObjectReader& object, std::string_view key)
{
    return tarvik::colorFromHexWithAlpha(object.required<std::string>(key)).value_or(Color::clear);
}

TarvikAgentLook decodeLook(const tarvik::json::Value& value, const tarvik::json::Path& path)
{
    const tarvik::json::ObjectReader object(value, path);
    // The accent is a nested object, so it gets its own path and reader, and its two colours are
    // read from there rather than from the look.
    const tarvik::json::Path accentPath = path.child("accent");
    const tarvik::json::Value accentValue = object.required<tarvik::json::Value>("accent");
    const tarvik::json::ObjectReader accent(accentValue, accentPath);
    TarvikAgentLook look;
    look.id = object.required<std::string>("id");
    look.name = object.required<std::string>("name");
    look.role = object.required<std::string>("role");
    look.blink = object.required<double>("blink");
    look.bob = object.required<double>("bob");
    look.colors = TarvikAgentColors(paletteColor(object, "fill"), paletteColor(object, "ink"),
                                    paletteColor(object, "inkSoft"), paletteColor(object, "blush"),
                                    paletteColor(object, "detail"), paletteColor(object, "detailSoft"),
                                    paletteColor(object, "detailFaint"), paletteColor(object, "stroke"),
                                    paletteColor(accent, "light"), paletteColor(accent, "dark"));
    return look;
}

// Every key is required and every look must read, or the document gives nothing.
std::vector<TarvikAgentLook> readPalette(const TarvikUIBundle& bundle)
{
    std::vector<TarvikAgentLook> looks;
    // Looks decoded before a failure are already in the vector, so the failing branch returns a
    // fresh empty list instead of a partial one.
    if (!readAgentsResource(bundle, "AgentPalette",
                            [&](const tarvik::json::Value& agent, const tarvik::json::Path& path) {
                                looks.push_back(decodeLook(agent, path));
                            }))
        return {};
    return looks;
}

} // namespace

TarvikAgentLooks::TarvikAgentLooks(const TarvikUIBundle& bundle) : TarvikAgentLooks(readPalette(bundle))
{}

TarvikAgentLooks::TarvikAgentLooks(std::vector<TarvikAgentLook> loaded) : m_loaded(std::move(loaded))
{
    // Filters m_loaded, since the parameter has already been moved from. m_loaded must stay
    // declared before m_all only in the sense that both exist by the time this body runs.
    std::ranges::copy_if(m_loaded, std::back_inserter(m_all),
                         [](const TarvikAgentLook& look) { return look.id != templateID; });
}

std::optional<TarvikAgentLook> TarvikAgentLooks::look(std::string_view id) const
{
    // Searching the built-in list means the template's id finds nothing here, even though the
    // template is loaded.
    const auto found = std::ranges::find(m_all, id, &TarvikAgentLook::id);
    return found == m_all.end() ? std::nullopt : std::optional(*found);
}

TarvikAgentLook TarvikAgentLooks::custom(const std::string& id, const std::string& name, const std::string&,
                                         const std::string& role) const
{
    TarvikAgentLook look;
    // Only colours are borrowed; id, name, role and rhythms are set below. The role is tried
    // first, so the template matters only for a role that no built-in look has.
    if (const auto built = std::ranges::find(m_all, role, &TarvikAgentLook::role); built != m_all.end())
        look.colors = built->colors;
    else if (const auto made = std::ranges::find(m_loaded, templateID, &TarvikAgentLook::id); made != m_loaded.end())
        look.colors = made->colors;
    else
        look.colors = TarvikAgentColors(Color::gray, Color::black, Color::gray, Color::clear, Color::gray, Color::gray,
                                        Color::gray, Color::gray, Color::gray, Color::gray);
    look.id = id;
    look.name = name;
    look.role = role;
    // Index 0 to 8 spreads the blink from 4.6 to 6.6 seconds, and 0 to 6 spreads the bob from 5.1
    // to 6.3; an index of 3 gives 5.35 and 5.7. Renaming an agent can therefore change its bob but
    // not its blink.
    look.blink = 4.6 + 0.25 * TarvikAgentPalette::stableIndex(id, 9);
    look.bob = 5.1 + 0.2 * TarvikAgentPalette::stableIndex(name, 7);
    return look;
}

const TarvikAgentLooks& TarvikAgentPalette::shared()
{
    // A function-local static is built once, even when threads race to the first call, so the
    // returned reference stays good until the process's statics are destroyed.
    static const TarvikAgentLooks looks(TarvikUIBundle::tarvikUI());
    return looks;
}

int TarvikAgentPalette::stableIndex(std::string_view text, int count)
{
    // Keeps a zero count from dividing by zero and a negative one from turning into a huge
    // unsigned divisor.
    if (count < 1)
        return 0;
    return static_cast<int>(tarvik::fnv1a64(text) % static_cast<std::uint64_t>(count));
}
