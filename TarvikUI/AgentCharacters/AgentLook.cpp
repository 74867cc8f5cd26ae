/*
 * Holds the colours and rhythms of an agent character, finds its localized texts and hashes it in
 * step with its equality. Role and motion texts share one lookup, which falls back to a common
 * "custom" entry. Both hashes pass their numbers through the same zero-folding step, and the hash
 * of a look takes in that of its colours.
 */
#include "TarvikUI/AgentCharacters/AgentLook.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

namespace {

// The text of `prefix` + `name`, or of the prefix's "custom" key when the table has no such entry.
std::string agentLookText(const std::string& prefix, const std::string& name)
{
    const std::string key = prefix + name;
    std::string text = TarvikL10n::s(key);
    // A lookup that gives back its own key counts as a missing entry, so an unlisted role such as
    // "x" reads "agent.role.custom".
    return text == key ? TarvikL10n::s(prefix + "custom") : text;
}

// Equal numbers hash alike: −0 is 0 here, as it is to the equality.
double hashable(double number)
{
    return number + 0.0;
}

void addColor(tarvik::HashFeed& feed, const tarvik::views::Color& color)
{
    // Channels go in as r, g, b, a, so two colours with the same numbers in other channels feed
    // different sequences.
    feed.add(hashable(color.r)).add(hashable(color.g)).add(hashable(color.b)).add(hashable(color.a));
}

} // namespace

TarvikAgentColors::TarvikAgentColors(Color fill, Color ink, Color inkSoft, Color blush, Color detail, Color detailSoft,
                                     Color detailFaint, Color stroke, Color accentLight, Color accentDark)
    : fill(fill),
      ink(ink),
      inkSoft(inkSoft),
      blush(blush),
      detail(detail),
      detailSoft(detailSoft),
      detailFaint(detailFaint),
      stroke(stroke),
      m_accentLight(accentLight),
      m_accentDark(accentDark)
{}

tarvik::views::Color TarvikAgentColors::accent(tarvik::views::ColorScheme scheme) const
{
    return scheme == tarvik::views::ColorScheme::dark ? m_accentDark : m_accentLight;
}

std::string TarvikAgentLook::localizedRole() const
{
    return agentLookText("agent.role.", role);
}

std::string TarvikAgentLook::localizedMotion() const
{
    return agentLookText("agent.motion.", id);
}

std::size_t std::hash<TarvikAgentColors>::operator()(const TarvikAgentColors& colors) const noexcept
{
    tarvik::HashFeed feed;
    // The list holds pointers, so no colour is copied, and it reaches the private accents through
    // friendship. A colour added to the class belongs here too, or looks that differ only in it
    // will collide.
    for (const auto* color :
         {&colors.fill, &colors.ink, &colors.inkSoft, &colors.blush, &colors.detail, &colors.detailSoft,
          &colors.detailFaint, &colors.stroke, &colors.m_accentLight, &colors.m_accentDark})
        addColor(feed, *color);
    return feed.value();
}

std::size_t std::hash<TarvikAgentLook>::operator()(const TarvikAgentLook& look) const noexcept
{
    return tarvik::HashFeed()
        .add(look.id)
        .add(look.name)
        .add(look.role)
        .add(hashable(look.blink))
        .add(hashable(look.bob))
        .add(look.colors)
        .value();
}
