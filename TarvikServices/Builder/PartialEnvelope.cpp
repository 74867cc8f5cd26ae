#include "TarvikServices/Builder/PartialEnvelope.hpp"

#include "TarvikServices/Builder/ReplyDecoding.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <utility>

// The delimiters looked for ('"', '\\', '{', '}', '[', ']', ':') are ASCII, and in UTF-8 an ASCII
// byte never occurs inside another character, so the walks below go byte by byte.
namespace {

using tarvik::json::Value;

// The byte length of the White_Space character that starts at `at`, or 0.
std::size_t whitespaceLength(std::string_view text, std::size_t at)
{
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

// Whether the byte at `at` may begin white space that has not fully arrived: a walk that stops
// there waits for the next piece instead of deciding.
bool cutWhitespace(std::string_view text, std::size_t at)
{
    const unsigned first = static_cast<unsigned char>(text[at]);
    const std::size_t needed = first == 0xC2 ? 2 : first >= 0xE1 && first <= 0xE3 ? 3 : 1;
    return text.size() - at < needed;
}

// The byte length of the UTF-8 sequence its lead byte announces; an ill-formed byte stands alone.
std::size_t codePointLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

// Whether a whole code point begins at `at`.
bool wholeCodePointAt(std::string_view text, std::size_t at)
{
    return at < text.size() && text.size() - at >= codePointLength(static_cast<unsigned char>(text[at]));
}

std::string quoted(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

// Where the value of the first occurrence of `key` opens with `opener`, past colons and white space.
std::optional<std::size_t> valueStart(std::string_view text, std::string_view key, char opener)
{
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
    bool escaped = false;
    for (std::size_t index = at + 1; index < text.size(); ++index) {
        if (escaped)
            escaped = false;
        else if (text[index] == '\\')
            escaped = true;
        else if (text[index] == '"') {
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
    const auto end = tarvik::builderReply::closingBrace(text, at);
    if (!end)
        return std::nullopt;
    return std::pair{text.substr(at, *end + 1 - at), *end + 1};
}

std::optional<std::string_view> arrayBody(std::string_view key, std::string_view text)
{
    if (const auto start = valueStart(text, key, '['))
        return text.substr(*start + 1);
    return std::nullopt;
}

// The characters of a string literal's inside, decoded; nothing when the strict reader refuses them.
// Well-formed text whose escapes are all of one letter decodes here as the strict reader would
// decode it; anything else (a \u escape, a control character, ill-formed UTF-8) goes to that reader.
std::optional<std::string> decodedInside(std::string_view inside)
{
    std::string decoded;
    decoded.reserve(inside.size());
    for (std::size_t at = 0; at < inside.size(); ++at) {
        const char byte = inside[at];
        if (static_cast<unsigned char>(byte) < 0x20)
            return firstString("[\"" + std::string(inside) + "\"]");
        if (byte != '\\') {
            decoded += byte;
            continue;
        }
        const char escaped = at + 1 < inside.size() ? inside[++at] : '\0';
        switch (escaped) {
        case '"':
        case '\\':
        case '/': decoded += escaped; break;
        case 'b': decoded += '\b'; break;
        case 'f': decoded += '\f'; break;
        case 'n': decoded += '\n'; break;
        case 'r': decoded += '\r'; break;
        case 't': decoded += '\t'; break;
        default: return firstString("[\"" + std::string(inside) + "\"]");
        }
    }
    if (!tarvik::text::isValidUtf8(inside))
        return firstString("[\"" + std::string(inside) + "\"]");
    return decoded;
}

// How far from `from` towards `end` the inside of a string literal holds whole escapes and whole
// code points only, a surrogate pair counted as one escape: the part that decodes now as it will
// later. Malformed pieces count as whole; the strict reader refuses them.
std::size_t wholePieces(std::string_view text, std::size_t from, std::size_t end)
{
    const auto hex4 = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t index = at; index < at + 4; ++index) {
            const char digit = text[index];
            value <<= 4;
            if (digit >= '0' && digit <= '9')
                value |= static_cast<unsigned>(digit - '0');
            else if (digit >= 'a' && digit <= 'f')
                value |= static_cast<unsigned>(digit - 'a' + 10);
            else if (digit >= 'A' && digit <= 'F')
                value |= static_cast<unsigned>(digit - 'A' + 10);
            else
                return 0u;
        }
        return value;
    };
    std::size_t at = from;
    while (at < end) {
        if (text[at] != '\\') {
            if (!wholeCodePointAt(text.substr(0, end), at))
                break;
            at += codePointLength(static_cast<unsigned char>(text[at]));
            continue;
        }
        if (end - at < 2)
            break;
        if (text[at + 1] != 'u') {
            at += 2;
            continue;
        }
        if (end - at < 6)
            break;
        const unsigned unit = hex4(at + 2);
        if (unit < 0xD800 || unit > 0xDBFF) {
            at += 6;
            continue;
        }
        // A high surrogate decodes only with the low one after it.
        if (end - at < 12) {
            const std::string_view next = text.substr(at + 6, end - at - 6);
            if (!std::string_view("\\u").starts_with(next.substr(0, 2)))
                at += 6;
            else
                break;
            continue;
        }
        at += 12;
    }
    return at;
}

std::optional<Value> objectValue(std::string_view objectText)
{
    auto parsed = tarvik::json::parseOrNothing(objectText);
    if (parsed && parsed->is_object())
        return parsed;
    return std::nullopt;
}

std::optional<std::string> nonEmptyText(const Value& object, std::string_view key)
{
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
    if (open.empty())
        return std::nullopt;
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
        if ((*body)[at] == ']')
            break;
        if ((*body)[at] != opening) {
            ++at;
            continue;
        }
        auto element = read(*body, at);
        if (!element)
            break;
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
    const auto value = readString(afterName, quote);
    if (!value)
        return std::nullopt;
    std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(value->first);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

OpenStringReader::OpenStringReader(std::string key) : m_needle(::quoted(key))
{}

std::optional<std::string_view> OpenStringReader::read(std::string_view text)
{
    if (m_phase == Phase::key) {
        const auto found = text.find(m_needle, m_searchFrom);
        if (found == std::string_view::npos) {
            // The key may be cut at the end; its first bytes are searched again with the next piece.
            m_searchFrom = std::max(m_searchFrom, text.size() - std::min(text.size(), m_needle.size() - 1));
            return std::nullopt;
        }
        m_walkAt = found + m_needle.size();
        m_phase = Phase::gap;
    }
    if (m_phase == Phase::gap) {
        while (m_walkAt < text.size())
            if (text[m_walkAt] == ':')
                ++m_walkAt;
            else if (const std::size_t length = whitespaceLength(text, m_walkAt))
                m_walkAt += length;
            else
                break;
        if (m_walkAt >= text.size() || cutWhitespace(text, m_walkAt))
            return std::nullopt;
        if (text[m_walkAt] != '"') {
            m_phase = Phase::none;
            return std::nullopt;
        }
        m_start = m_walkAt + 1;
        m_walkAt = m_start;
        m_settled = m_start;
        m_phase = Phase::open;
    }
    if (m_phase == Phase::none)
        return std::nullopt;
    if (m_phase == Phase::closed)
        return m_closedReadable ? std::optional<std::string_view>(m_value) : std::nullopt;

    m_value.resize(m_settledSize);
    for (; m_walkAt < text.size(); ++m_walkAt) {
        if (m_escaped)
            m_escaped = false;
        else if (text[m_walkAt] == '\\')
            m_escaped = true;
        else if (text[m_walkAt] == '"')
            break;
    }
    if (m_walkAt < text.size()) {
        m_phase = Phase::closed;
        const auto rest = m_failed ? std::nullopt : decodedInside(text.substr(m_settled, m_walkAt - m_settled));
        m_closedReadable = rest.has_value();
        if (rest)
            m_value += *rest;
        return m_closedReadable ? std::optional<std::string_view>(m_value) : std::nullopt;
    }
    if (m_failed)
        return std::nullopt;

    // As the pure reader does, the backslashes at the very end wait for the next piece.
    std::size_t end = text.size();
    while (end > m_start && text[end - 1] == '\\')
        --end;
    const std::size_t whole = wholePieces(text, m_settled, end);
    if (whole > m_settled) {
        const auto decoded = decodedInside(text.substr(m_settled, whole - m_settled));
        if (!decoded) {
            m_failed = true;
            return std::nullopt;
        }
        m_value += *decoded;
        m_settledSize = m_value.size();
        m_settled = whole;
    }
    if (end == m_start)
        return std::nullopt;
    if (whole < end) {
        const auto tail = decodedInside(text.substr(whole, end - whole));
        if (!tail)
            return std::nullopt;
        m_value += *tail;
    }
    return std::string_view(m_value);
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

// The name's characters from `start` on: to the closing quote, the 49th character or the end of
// the text. `settledBefore` is where the character that ended the name begins (one after the
// quote): the name is settled once a whole code point stands there, as nothing that follows can
// join it to the characters before. Absent while the name runs to the end of the text.
struct NameScan {
    std::string name;
    std::optional<std::size_t> settledBefore;
};

NameScan scanName(std::string_view text, std::size_t start)
{
    NameScan scan;
    std::size_t collected = 0;
    std::size_t windowStart = start;
    // A window of characters at a time, so a long reply is never split into characters whole.
    while (!scan.settledBefore && windowStart < text.size()) {
        const std::string window = tarvik::text::prefix(text.substr(windowStart), 256);
        for (const std::string_view character : tarvik::text::graphemes(window)) {
            const std::size_t at = windowStart + static_cast<std::size_t>(character.data() - window.data());
            if (character == "\"" || collected == longestName) {
                scan.settledBefore = character == "\"" ? at + 1 : at;
                break;
            }
            if (character == "\\")
                continue;
            scan.name += character;
            ++collected;
        }
        windowStart += window.size();
    }
    return scan;
}

std::optional<std::string> trimmedName(const std::string& name)
{
    std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(name);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

// The first place where `"document"`, optional white space, a colon and optional white space are
// followed by an opening brace, searched from `from`. `undecided` is set to the place of a key
// whose white space runs to the end of the text, which the next piece decides.
std::optional<std::size_t> documentObject(std::string_view text, std::size_t from,
                                          std::optional<std::size_t>* undecided)
{
    const std::string needle = quoted("document");
    for (auto found = text.find(needle, from); found != std::string_view::npos; found = text.find(needle, found + 1)) {
        std::size_t at = skippingWhitespace(text, found + needle.size());
        if (undecided && (at >= text.size() || cutWhitespace(text, at))) {
            *undecided = found;
            return std::nullopt;
        }
        if (at >= text.size() || text[at] != ':')
            continue;
        at = skippingWhitespace(text, at + 1);
        if (undecided && (at >= text.size() || cutWhitespace(text, at))) {
            *undecided = found;
            return std::nullopt;
        }
        if (at < text.size() && text[at] == '{')
            return found;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> extractName(std::string_view text)
{
    const auto start = afterKeyOpening(text, "name", '"');
    if (!start)
        return std::nullopt;
    return trimmedName(scanName(text, *start).name);
}

std::optional<std::string> extractEnvelopeName(std::string_view text)
{
    if (const auto document = documentObject(text, 0, nullptr))
        return extractName(text.substr(*document));
    return extractName(text);
}

std::optional<std::string> documentOwnName(std::string_view text)
{
    NameWatch watch;
    return watch.read(text);
}

std::optional<std::string> NameWatch::read(std::string_view text)
{
    if (m_done)
        return std::nullopt;
    if (!m_document) {
        std::optional<std::size_t> undecided;
        m_document = documentObject(text, m_searchFrom, &undecided);
        if (!m_document) {
            constexpr std::size_t keyLength = std::string_view("\"document\"").size();
            m_searchFrom = undecided ? *undecided
                                     : std::max(m_searchFrom, text.size() - std::min(text.size(), keyLength - 1));
            return std::nullopt;
        }
        m_at = *m_document + std::string_view("\"document\"").size();
    }
    for (; m_at < text.size(); ++m_at) {
        const char character = text[m_at];
        if (m_inString) {
            if (m_escaped) {
                m_escaped = false;
            } else if (character == '\\') {
                m_escaped = true;
            } else if (character == '"') {
                m_inString = false;
                if (m_pending == Pending::value) {
                    m_done = true;
                    return extractName(text.substr(m_nameKey));
                }
                const bool nameKey = m_depth == 1 && text.substr(m_stringStart, m_at + 1 - m_stringStart) == "\"name\"";
                m_pending = nameKey ? Pending::colon : Pending::none;
                if (nameKey)
                    m_nameKey = m_stringStart;
            }
            continue;
        }
        if (character == ' ' || character == '\n' || character == '\r' || character == '\t')
            continue;
        if (character == '"') {
            m_inString = true;
            m_stringStart = m_at;
            m_pending = m_pending == Pending::quote ? Pending::value : Pending::none;
            continue;
        }
        if (character == ':' && m_pending == Pending::colon) {
            m_pending = Pending::quote;
            continue;
        }
        m_pending = Pending::none;
        if (character == '{' || character == '[') {
            ++m_depth;
        } else if ((character == '}' || character == ']') && --m_depth <= 0) {
            m_done = true;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace TarvikReveal
