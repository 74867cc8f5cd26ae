/*
 * Pulls single values out of JSON text that may stop at any byte, without parsing the text as a
 * whole. A key is found by plain search for its quoted form, the end of its value is sought by
 * hand, and where decoding is needed only that slice goes to the JSON parser. The list readers
 * build on elements(), which stops at the first element that is cut. openString() goes further and
 * closes an unfinished string itself. The TarvikReveal functions work separately, character by
 * character, on a name that may still be growing.
 */
#include "TarvikUI/Builder/PartialEnvelope.hpp"

#include "TarvikUI/Builder/ReplyDecoding.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <utility>

// The delimiters looked for ('"', '\\', '{', '}', '[', ']', ':') are ASCII, and in UTF-8 an ASCII
// byte never occurs inside another character, so the walks below go byte by byte.
namespace {

using tarvik::json::Value;

// The byte length of the White_Space character that starts at `at`, or 0.
std::size_t whitespaceLength(std::string_view text, std::size_t at)
{
    // Past the end this reads as 0, which matches no test below, so a character whose bytes are
    // cut at the end of the text does not count as white space. The cast keeps bytes from 0x80 up
    // positive where char is signed.
    const auto byte = [&](std::size_t offset) {
        return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0u;
    };
    const unsigned first = byte(0);
    if ((first >= 0x09 && first <= 0x0D) || first == 0x20)
        return 1;
    if (first == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0))
        return 2;
    if (first == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80)
        return 3;
    // Three-byte UTF-8 carries 4, 6 and 6 bits: E2 80 8A is U+200A, the end of the run that starts
    // at U+2000. A8, A9 and AF give U+2028, U+2029 and U+202F.
    if (first == 0xE2 && byte(1) == 0x80 &&
        ((byte(2) >= 0x80 && byte(2) <= 0x8A) || byte(2) == 0xA8 || byte(2) == 0xA9 || byte(2) == 0xAF))
        return 3;
    if (first == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F)
        return 3;
    if (first == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80)
        return 3;
    return 0;
}

std::size_t skippingWhitespace(std::string_view text, std::size_t at)
{
    while (at < text.size())
        if (const std::size_t length = whitespaceLength(text, at))
            at += length;
        else
            break;
    return at;
}

std::string quoted(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

// Where the value of the first occurrence of `key` opens with `opener`, past colons and white space.
std::optional<std::size_t> valueStart(std::string_view text, std::string_view key, char opener)
{
    // The quotes belong to the needle, so a search for name does not match inside "filename". Only
    // the first occurrence is tried: if its value opens with something else the result is nothing,
    // even when a later one would fit.
    const std::string needle = quoted(key);
    const auto found = text.find(needle);
    if (found == std::string_view::npos)
        return std::nullopt;
    std::size_t at = found + needle.size();
    while (at < text.size())
        if (text[at] == ':')
            ++at;
        else if (const std::size_t length = whitespaceLength(text, at))
            at += length;
        else
            break;
    // The position is that of the opener itself, not the one after it, because readString() and
    // readObject() start from there.
    if (at < text.size() && text[at] == opener)
        return at;
    return std::nullopt;
}

// The first element of a JSON array text holding one string.
std::optional<std::string> firstString(const std::string& arrayText)
{
    const auto parsed = tarvik::json::parseOrNothing(arrayText);
    if (!parsed || !parsed->is_array() || parsed->empty() || !parsed->front().is_string())
        return std::nullopt;
    return parsed->front().get<std::string>();
}

// A closed string literal whose opening quote is at `at`, decoded, and the position after it.
std::optional<std::pair<std::string, std::size_t>> readString(std::string_view text, std::size_t at)
{
    // A flag is needed rather than a look at the previous byte: in "a\\" the second backslash is
    // itself escaped, so the quote after it does close the string.
    bool escaped = false;
    for (std::size_t index = at + 1; index < text.size(); ++index) {
        if (escaped)
            escaped = false;
        else if (text[index] == '\\')
            escaped = true;
        else if (text[index] == '"') {
            // The slice keeps both quotes. For "ab" at position 0 the closing quote is at index 3,
            // so four bytes are taken and 4 is returned as the next position. The brackets give
            // firstString() the array it expects.
            auto value = firstString("[" + std::string(text.substr(at, index + 1 - at)) + "]");
            if (!value)
                return std::nullopt;
            return std::pair{std::move(*value), index + 1};
        }
    }
    return std::nullopt;
}

// A closed object whose opening brace is at `at`, and the position after it.
std::optional<std::pair<std::string_view, std::size_t>> readObject(std::string_view text, std::size_t at)
{
    // The end is the position of the closing brace, hence the + 1 in both the length and the next
    // position. The result is a view into the text and must be copied to outlive it.
    const auto end = TarvikUI::TarvikAgentReply::closingBrace(text, at);
    if (!end)
        return std::nullopt;
    return std::pair{text.substr(at, *end + 1 - at), *end + 1};
}

std::optional<std::string_view> arrayBody(std::string_view key, std::string_view text)
{
    // The body runs to the end of the text, not to the closing bracket, which may not have
    // arrived; elements() looks for that bracket itself.
    if (const auto start = valueStart(text, key, '['))
        return text.substr(*start + 1);
    return std::nullopt;
}

std::optional<Value> objectValue(std::string_view objectText)
{
    // Matching braces do not make valid JSON, so the slice can still fail to parse.
    auto parsed = tarvik::json::parseOrNothing(objectText);
    if (parsed && parsed->is_object())
        return parsed;
    return std::nullopt;
}

std::optional<std::string> nonEmptyText(const Value& object, std::string_view key)
{
    // A missing key, a value of another type and an empty string all give nothing, so callers need
    // a single test.
    const auto found = object.find(std::string(key));
    if (found == object.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

namespace TarvikPartialEnvelope {

std::optional<std::string> openString(std::string_view key, std::string_view text)
{
    const auto start = valueStart(text, key, '"');
    if (!start)
        return std::nullopt;
    if (auto closed = readString(text, *start))
        return std::move(closed->first);
    std::string_view open = text.substr(*start + 1);
    // A cut escape, or an escaped backslash at the very end, comes back whole with the next piece.
    while (open.ends_with('\\'))
        open.remove_suffix(1);
    // A string that has only just opened reads as absent, while a closed empty string is returned
    // above as empty text.
    if (open.empty())
        return std::nullopt;
    // The missing quote and bracket are supplied here: Hi becomes ["Hi"]. A trailing backslash had
    // to go first, since it would escape the added quote and leave the string unclosed.
    return firstString("[\"" + std::string(open) + "\"]");
}

// The complete elements of the array under `key` that start with `opening`, read by `read` into
// the element and the position after it; a cut element ends the list.
template <class Read>
std::vector<std::string> elements(std::string_view key, std::string_view text, char opening, const Read& read)
{
    std::vector<std::string> found;
    const auto body = arrayBody(key, text);
    if (!body)
        return found;
    for (std::size_t at = 0; at < body->size();) {
        // An element that was read is stepped over whole, so a bracket inside it does not end the
        // list.
        if ((*body)[at] == ']')
            break;
        if ((*body)[at] != opening) {
            ++at;
            continue;
        }
        auto element = read(*body, at);
        // After a cut element there is no known position to go on from, so the loop stops instead
        // of skipping it.
        if (!element)
            break;
        // One call serves both readers: readString() gives an owned string that is moved in,
        // readObject() a view whose bytes are copied.
        found.emplace_back(std::move(element->first));
        at = element->second;
    }
    return found;
}

std::vector<std::string> strings(std::string_view key, std::string_view text)
{
    return elements(key, text, '"', readString);
}

std::vector<std::string> objects(std::string_view key, std::string_view text)
{
    return elements(key, text, '{', readObject);
}

std::optional<std::string> thought(std::string_view text)
{
    return openString("thought", text);
}

std::optional<std::string> body(std::string_view text)
{
    return openString("body", text);
}

std::vector<std::string> plan(std::string_view text)
{
    return strings("plan", text);
}

std::vector<std::string> todos(std::string_view text)
{
    return strings("todos", text);
}

std::vector<TarvikNarrationBeat> narration(std::string_view text)
{
    std::vector<TarvikNarrationBeat> beats;
    for (const std::string& object : objects("narration", text)) {
        // Each object is decoded on its own, so one that does not fit the beat type is dropped and
        // the rest keep their order.
        try {
            beats.push_back(tarvik::json::decode<TarvikNarrationBeat>(tarvik::json::parse(object)));
        } catch (const tarvik::json::DecodeError&) {
            continue;
        }
    }
    return beats;
}

std::vector<TarvikSourceFile> files(std::string_view text)
{
    std::vector<TarvikSourceFile> found;
    for (const std::string& objectText : objects("files", text)) {
        const auto object = objectValue(objectText);
        if (!object)
            continue;
        auto path = nonEmptyText(*object, "path");
        auto contents = nonEmptyText(*object, "contents");
        if (path && contents)
            found.emplace_back(*path, std::move(*contents));
    }
    return found;
}

// Contents are not required here, unlike in files(), so a closed object with only a path is listed
// too. Paths are normalised, and repeated ones are kept.
std::vector<std::string> filePaths(std::string_view text)
{
    std::vector<std::string> found;
    for (const std::string& objectText : objects("files", text))
        if (const auto object = objectValue(objectText))
            if (const auto path = nonEmptyText(*object, "path"))
                found.push_back(TarvikSourceFile::normalise(*path));
    return found;
}

std::optional<std::string> documentJSON(std::string_view text)
{
    const auto start = valueStart(text, "document", '{');
    if (!start)
        return std::nullopt;
    // Only the braces are matched; the slice is copied out without being parsed, so the caller has
    // to handle JSON that does not parse.
    if (const auto object = readObject(text, *start))
        return std::string(object->first);
    return std::nullopt;
}

std::optional<std::string> documentName(std::string_view text)
{
    const std::string documentKey = quoted("document");
    const auto document = text.find(documentKey);
    if (document == std::string_view::npos)
        return std::nullopt;
    const std::string_view afterDocument = text.substr(document + documentKey.size());
    const std::string nameKey = quoted("name");
    const auto name = afterDocument.find(nameKey);
    if (name == std::string_view::npos)
        return std::nullopt;
    const std::string_view afterName = afterDocument.substr(name + nameKey.size());
    const auto quote = afterName.find('"');
    if (quote == std::string_view::npos)
        return std::nullopt;
    // An unclosed string gives nothing, so half a name never comes from here; extractName() is the
    // reader that accepts one.
    const auto value = readString(afterName, quote);
    if (!value)
        return std::nullopt;
    std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(value->first);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

} // namespace TarvikPartialEnvelope

namespace TarvikReveal {

namespace {

constexpr std::size_t longestName = 49;

// Where `"key"`, optional white space, a colon and optional white space are followed by `opener`:
// the position after the opener, for the first place in the text where that holds.
std::optional<std::size_t> afterKeyOpening(std::string_view text, std::string_view key, char opener)
{
    const std::string needle = quoted(key);
    // Later occurrences are tried as well, where valueStart() gives up after the first. In "name",
    // "name": "Tea" the first is followed by a comma and passed over, and the second gives the
    // position of the T.
    for (auto found = text.find(needle); found != std::string_view::npos; found = text.find(needle, found + 1)) {
        std::size_t at = skippingWhitespace(text, found + needle.size());
        if (at >= text.size() || text[at] != ':')
            continue;
        at = skippingWhitespace(text, at + 1);
        if (at < text.size() && text[at] == opener)
            return at + 1;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> extractName(std::string_view text)
{
    const auto start = afterKeyOpening(text, "name", '"');
    if (!start)
        return std::nullopt;
    std::string name;
    std::size_t collected = 0;
    std::string_view rest = text.substr(*start);
    // A window of characters at a time, so a long reply is never split into characters whole.
    bool done = false;
    while (!done && !rest.empty()) {
        const std::string window = tarvik::text::prefix(rest, 256);
        for (const std::string_view character : tarvik::text::graphemes(window)) {
            // The limit is tested before a character is added, so 49 are kept and the next one
            // ends the loop. Characters are graphemes, so a letter with its combining accent
            // counts once and is not split. Dropped backslashes do not count.
            if (character == "\"" || collected == longestName) {
                done = true;
                break;
            }
            if (character == "\\")
                continue;
            name += character;
            ++collected;
        }
        // The window is measured in bytes here, however many its 256 characters take, so the next
        // round starts exactly where this one ended.
        rest.remove_prefix(window.size());
    }
    // Trimming comes after the limit, so spaces at the ends use up part of the 49 and the result
    // can be shorter.
    std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(name);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

std::optional<std::string> extractEnvelopeName(std::string_view text)
{
    const std::string needle = quoted("document");
    for (auto found = text.find(needle); found != std::string_view::npos; found = text.find(needle, found + 1)) {
        std::size_t at = skippingWhitespace(text, found + needle.size());
        if (at >= text.size() || text[at] != ':')
            continue;
        at = skippingWhitespace(text, at + 1);
        // The search starts at the document key and its result is final: while the document has no
        // name yet, a name from earlier in the reply is not used instead.
        if (at < text.size() && text[at] == '{')
            return extractName(text.substr(found));
    }
    return extractName(text);
}

} // namespace TarvikReveal
