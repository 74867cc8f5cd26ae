/*
 * Finds the installed family to draw with when a family is asked for by name, and remembers each
 * answer until the process ends. A name Qt knows is taken as it is; a missing one goes to
 * fontconfig unless its design is the default one. The lock is held through the whole lookup, so
 * two threads never work out one answer twice.
 */
#include "TarvikViews/Internal/Drawing/FontMatch.hpp"

#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tarvik::views::detail {

namespace {

const char* genericFamilyOf(Font::Design design)
{
    switch (design) {
    case Font::Design::serif: return "serif";
    case Font::Design::monospaced: return "monospace";
    case Font::Design::defaultDesign:
    case Font::Design::rounded: break;
    }
    return "sans-serif";
}

struct FontPatternRelease {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using FontPattern = std::unique_ptr<FcPattern, FontPatternRelease>;

std::optional<QString> nearestFamily(const char* family, Font::Design design)
{
    // The asked-for name first, the design's generic family after it, so fontconfig's own
    // substitution rules (aliases of known faces) come before the generic choice.
    FontPattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(genericFamilyOf(design)));
    // Both substitutions have to run before FcFontMatch: they add the configured aliases and fill
    // in properties the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FontPattern match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* matched = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) != FcResultMatch || !matched)
        return std::nullopt;
    // The string belongs to `match`, so it is copied into a QString before that pattern is
    // destroyed on return.
    return QString::fromUtf8(reinterpret_cast<const char*>(matched));
}

} // namespace

std::optional<QString> installedFamily(const char* family, Font::Design design)
{
    static std::mutex guard;
    static std::map<std::pair<std::string, Font::Design>, std::optional<QString>> found;
    const std::lock_guard lock(guard);
    const auto key = std::make_pair(std::string(family), design);
    if (const auto known = found.find(key); known != found.end())
        return known->second;
    const QString requested = QString::fromUtf8(family);
    std::optional<QString> chosen;
    if (QFontDatabase::hasFamily(requested))
        chosen = requested;
    else if (design != Font::Design::defaultDesign)
        chosen = nearestFamily(family, design);
    // An empty answer is kept too, so a family registered after its first lookup is still reported
    // missing.
    found.emplace(key, chosen);
    return chosen;
}

} // namespace tarvik::views::detail
