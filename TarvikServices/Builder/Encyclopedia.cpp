/*
 * Picks the knowledge modules for a build and joins their texts into one string. brain takes the
 * path list from modules, which places the platform's stack module and any domain module found in
 * the brief among a fixed set, and then has module read each path under the given root. A path
 * that yields no text is skipped without an error. Nothing read is kept between calls; the one
 * lasting object is the constant word table.
 */
#include "TarvikServices/Builder/Encyclopedia.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/UIBundle.hpp"

#include <array>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <system_error>
#include <utility>

namespace TarvikEncyclopedia {

namespace {

// A module is a page of prose; anything larger is not one of ours and is not read whole.
constexpr std::streamsize maxModuleBytes = 256 * 1024;

// The words must be written in lower case, because domainModule lowers the brief but not them.
struct Domain {
    std::string_view module;
    std::initializer_list<std::string_view> words;
};

// Tested in this order: a "habit tracker game" is a game, a "bookshop" matches "book".
const std::array<Domain, 6>& domains()
{
    // Words match anywhere in the brief, even inside a longer word, so the trailing space in
    // "track " lets "track my runs" match but not "tracking".
    static const std::array<Domain, 6> table{{
        {"03-domains/games-3d.md", {"game", "3d", "shooter", "platformer", "rpg", "arcade", "puzzle game"}},
        {"03-domains/booking-services.md",
         {"book", "appointment", "salon", "groom", "barber", "clinic", "dentist", "studio", "tutor", "repair",
          "schedule a visit", "reservation", "spa"}},
        {"03-domains/finance-trading.md",
         {"budget", "expense", "invoice", "portfolio", "wallet", "spending", "subscription", "finance", "money", "bank",
          "split the bill"}},
        {"03-domains/trackers.md",
         {"habit", "tracker", "track ", "workout", "fitness", "mood", "water", "steps", "sleep", "medication", "streak",
          "journal"}},
        {"03-domains/content-feed.md",
         {"recipe", "article", "course", "podcast", "catalog", "catalogue", "listing", "portfolio site", "blog", "feed",
          "magazine", "shop"}},
        {"03-domains/social-community.md",
         {"club", "team", "community", "event", "group", "social", "members", "neighbourhood", "neighborhood", "chat"}},
    }};
    return table;
}

} // namespace

Root root()
{
    // Without the bundle the root is absent, module then refuses every path and brain returns an
    // empty string.
    const TarvikUIBundle& bundle = TarvikUIBundle::tarvikUI();
    if (!bundle.isPresent())
        return std::nullopt;
    return bundle.directory() / "Encyclopedia";
}

std::optional<std::string> module(std::string_view path, const Root& from)
{
    if (!from)
        return std::nullopt;
    std::ifstream in(*from / std::filesystem::path(std::string(path)), std::ios::binary);
    if (!in)
        return std::nullopt;
    // One byte more than the limit is requested so that an oversized file shows itself: a file of
    // 262144 bytes is kept, while a longer one gives 262145 and is refused.
    std::string bytes(static_cast<std::size_t>(maxModuleBytes) + 1, '\0');
    in.read(bytes.data(), maxModuleBytes + 1);
    const std::streamsize got = in.gcount();
    // A file shorter than the request sets the end and fail bits, which is the normal case, so
    // only bad() counts as a read error.
    if (got > maxModuleBytes || in.bad())
        return std::nullopt;
    // Drops the unread tail of the buffer, which would otherwise leave zero bytes after the text.
    bytes.resize(static_cast<std::size_t>(got));
    if (!tarvik::text::isValidUtf8(bytes))
        return std::nullopt;
    std::string text = tarvik::text::trimmingWhitespaceAndNewlines(bytes);
    if (text.empty())
        return std::nullopt;
    return text;
}

bool isMounted(const Root& from)
{
    // One module is read as a probe, under the same size and UTF-8 rules as any other.
    return module("05-document/elements.md", from).has_value();
}

std::string stackModule(TarvikPlatform platform)
{
    switch (platform) {
    case TarvikPlatform::ios: return "02-stacks/ios-swiftui.md";
    case TarvikPlatform::android: return "02-stacks/android.md";
    case TarvikPlatform::web: return "02-stacks/web-vite-react.md";
    case TarvikPlatform::expo: return "02-stacks/expo-universal.md";
    }
    // Reached only by a value outside the four cases.
    return "02-stacks/ios-swiftui.md";
}

std::optional<std::string> domainModule(std::string_view brief)
{
    const std::string lower = tarvik::text::lowercased(brief);
    // Table order decides, not the position in the brief: "A workout tracker for my team" gives
    // trackers.md, as that row comes before the one holding "team".
    for (const Domain& domain : domains())
        for (std::string_view word : domain.words)
            if (lower.find(word) != std::string::npos)
                return std::string(domain.module);
    return std::nullopt;
}

std::vector<std::string> modules(TarvikPlatform platform, std::string_view brief)
{
    std::vector<std::string> paths{"00-pipeline/build-loop.md", "00-pipeline/real-data.md",
                                   "01-design/visual-quality.md", "05-document/elements.md", stackModule(platform)};
    // The domain module goes after the stack module and before the two closing ones, making eight
    // paths instead of seven.
    if (auto domain = domainModule(brief))
        paths.push_back(std::move(*domain));
    paths.emplace_back("00-pipeline/self-critique.md");
    paths.emplace_back("00-pipeline/repair.md");
    return paths;
}

std::string brain(TarvikPlatform platform, std::string_view brief, const Root& from)
{
    std::vector<std::string> sections;
    for (const std::string& path : modules(platform, brief))
        if (auto text = module(path, from))
            sections.push_back("<<< " + path + " >>>\n\n" + *text);
    return tarvik::text::joined(sections, "\n\n---\n\n");
}

} // namespace TarvikEncyclopedia
