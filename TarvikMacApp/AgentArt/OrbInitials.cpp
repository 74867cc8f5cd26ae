/*
 * Derives up to two initials from a name and draws them on a filled circle, with the letters
 * scaled to its size.
 */
#include "TarvikMacApp/AgentArt/OrbInitials.hpp"

#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

std::string TarvikOrbInitials::initials(std::string_view name)
{
    // Only U+0020 separates words: a tab or a hyphen joins two words into one.
    std::string joined;
    int pieces = 0;
    std::size_t start = 0;
    while (pieces < 2 && start < name.size()) {
        // The last word has no space after it, so the end is clamped to the length and `start`
        // then passes it, ending the loop.
        const std::size_t end = std::min(name.find(' ', start), name.size());
        // Leading or doubled spaces give empty pieces, which are skipped: " ana  de souza" yields
        // "AD".
        if (end > start) {
            joined += std::string(tarvik::text::graphemes(name.substr(start, end - start)).front());
            ++pieces;
        }
        start = end + 1;
    }
    return joined.empty() ? "S" : tarvik::text::uppercased(joined);
}

View TarvikOrbInitials::body() const
{
    return ZStack({Circle().fill(Dad::fill),
                   Text(initials(name))
                       .font(tarvik::views::Font::system(size * 0.4, tarvik::views::Font::Weight::semibold))
                       .foregroundColor(Dad::inkSecondary)})
        .frame({.width = size, .height = size});
}
