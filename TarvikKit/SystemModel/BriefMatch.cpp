/*
 * Matches free text to components by whole words. The text becomes a set of words, while a
 * component's name, path pieces and summary are reduced to handles: lower-cased words long and
 * specific enough to tell parts apart. A single handle found among the text's words picks the
 * component. The name is tried first, then the paths, then the summary, and later sources are
 * skipped once one has hit.
 */
#include "TarvikKit/SystemModel/BriefMatch.hpp"

#include "TarvikKit/Brain/Words.hpp"
#include "TarvikKit/SystemModel/AscendingOrder.hpp"
#include "TarvikPlatform/Text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_set>

namespace {

// Whether the character's first code point has the Unicode Uppercase property ("A", "É", "Ж").
bool startsUppercase(std::string_view character)
{
    std::int32_t offset = 0;
    UChar32 codePoint = 0;
    // U8_NEXT reads the first byte without checking the length, so the character must not be
    // empty. Ill-formed UTF-8 yields a negative code point, which counts as not uppercase.
    U8_NEXT(character.data(), offset, static_cast<std::int32_t>(character.size()), codePoint);
    return codePoint >= 0 && u_hasBinaryProperty(codePoint, UCHAR_UPPERCASE);
}

// Words that name no part in particular, since every project uses them.
const std::unordered_set<std::string>& genericWords()
{
    static const std::unordered_set<std::string> words{
        "view", "screen", "store",  "model", "models",     "service",   "services", "manager", "controller",
        "app",  "root",   "main",   "theme", "components", "component", "data",     "item",    "row",
        "cell", "list",   "detail", "card",  "state",      "style",     "styles",   "helper",  "utils",
        "util", "shared", "common", "base",  "core",       "kit",       "features", "feature"};
    return words;
}

bool mentioned(const std::set<std::string>& words, const std::vector<std::string>& handles)
{
    return std::any_of(handles.begin(), handles.end(),
                       [&](const std::string& handle) { return words.contains(handle); });
}

} // namespace

// An uppercase character starts a new piece, and anything other than a letter or number ends the
// current one. "LoginView" splits into "Login" and "View", of which only "login" is kept because
// "view" is generic. A run of capitals falls apart into single letters, so "HTTPServer" leaves
// just "server".
std::vector<std::string> TarvikBriefMatch::handles(std::string_view name)
{
    std::vector<std::string> pieces;
    std::string current;
    for (const std::string_view character : tarvik::text::graphemes(name)) {
        if (startsUppercase(character) && !current.empty()) {
            pieces.push_back(std::move(current));
            current = std::string(character);
        } else if (tarvik::text::isLetter(character) || tarvik::text::isNumber(character)) {
            current += character;
        } else if (!current.empty()) {
            pieces.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty())
        pieces.push_back(std::move(current));
    std::vector<std::string> kept;
    for (const std::string& piece : pieces) {
        std::string word = tarvik::text::lowercased(piece);
        if (TarvikWords::count(word) >= 4 && !genericWords().contains(word))
            kept.push_back(std::move(word));
    }
    return kept;
}

std::vector<std::string> TarvikBriefMatch::components(const TarvikBrain& brain, std::string_view text)
{
    const auto split = TarvikWords::of(text);
    const std::set<std::string> words(split.begin(), split.end());
    if (words.empty())
        return {};
    std::set<std::string> found;
    for (const TarvikComponent& component : brain.components) {
        // Once an id is found, another component with the same id needs no matching.
        if (found.contains(component.id))
            continue;
        bool named = mentioned(words, handles(component.name));
        for (auto path = component.paths.begin(); !named && path != component.paths.end(); ++path)
            for (const std::string_view folder : tarvik::text::splitDroppingEmpty(*path, '/'))
                for (const std::string_view piece : tarvik::text::splitDroppingEmpty(folder, '.'))
                    named = named || mentioned(words, handles(piece));
        if (named || mentioned(words, handles(component.summary)))
            found.insert(component.id);
    }
    // The set removes repeats but orders by bytes, which can differ from the text order for ids
    // outside ASCII, hence the sort.
    std::vector<std::string> ids(found.begin(), found.end());
    TarvikAscendingOrder::sort(ids);
    return ids;
}
