#pragma once

#include "TarvikServices/Builder/AgentBuildResult.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Readers of a builder reply that is still arriving: each gives what is already complete enough to
// show of one key, from the first occurrence of that key on, and nothing of what is not there yet.
// They read the whole text on every call and keep nothing between calls; the readers of one reply
// as it streams (`OpenStringReader`, `TarvikReveal::NameWatch`) keep their place instead.
namespace TarvikPartialEnvelope {

std::optional<std::string> thought(std::string_view text);
std::optional<std::string> body(std::string_view text);
std::vector<std::string> plan(std::string_view text);
std::vector<std::string> todos(std::string_view text);
std::vector<TarvikNarrationBeat> narration(std::string_view text);
// Closed file objects whose path and contents are both non-empty text.
std::vector<TarvikSourceFile> files(std::string_view text);
std::vector<std::string> filePaths(std::string_view text);
// The document object's JSON text once its closing brace has arrived.
std::optional<std::string> documentJSON(std::string_view text);
// The first closed string after the first "name" key that follows the "document" key.
std::optional<std::string> documentName(std::string_view text);

// The string value of `key`, closed or still open.
std::optional<std::string> openString(std::string_view key, std::string_view text);
// The closed strings of the array under `key`.
std::vector<std::string> strings(std::string_view key, std::string_view text);
// The JSON text of each closed object of the array under `key`.
std::vector<std::string> objects(std::string_view key, std::string_view text);

// `openString` of one reply as it streams, for callers that read it after every piece: each call
// gives what `openString(key, text)` gives, but reads only what arrived since the previous call.
// Every call's text must begin with the previous call's text (one reply); a new reply needs a new
// reader.
class OpenStringReader {
public:
    explicit OpenStringReader(std::string key);

    // The value so far; the view holds until the next call.
    std::optional<std::string_view> read(std::string_view text);

private:
    enum class Phase { key, gap, open, closed, none };

    std::string m_needle;
    Phase m_phase = Phase::key;
    // Where the key search, the walk to the value, and the search for the closing quote go on.
    std::size_t m_searchFrom = 0;
    std::size_t m_walkAt = 0;
    bool m_escaped = false;
    // The value's first byte, and the end of the part of it that is decoded in `m_value`.
    std::size_t m_start = 0;
    std::size_t m_settled = 0;
    std::size_t m_settledSize = 0;
    // A character in the settled part that no strict reader takes: nothing, now and later.
    bool m_failed = false;
    bool m_closedReadable = false;
    std::string m_value;
};

} // namespace TarvikPartialEnvelope

// The app's name from a reply, even while it is being written.
namespace TarvikReveal {

// The value after the first "name" key, as far as it has come, at most 49 characters, trimmed.
std::optional<std::string> extractName(std::string_view text);
// The same, looked for from the document object on when there is one.
std::optional<std::string> extractEnvelopeName(std::string_view text);

// The document's own name: the "name" key of the document object itself, not one of its
// collections' or screens' (a model may write its keys in any order), once that name has closed;
// at most 49 characters, trimmed. Nothing without a document object.
std::optional<std::string> documentOwnName(std::string_view text);

// `documentOwnName` of one reply as it streams, given once, as soon as it is known, and never again.
// Every call's text must begin with the previous call's text; each call reads only what arrived
// since the previous one.
class NameWatch {
public:
    std::optional<std::string> read(std::string_view text);

private:
    // What the last tokens outside strings were on the way to the document's own name.
    enum class Pending { none, colon, quote, value };

    std::size_t m_searchFrom = 0;
    std::optional<std::size_t> m_document;
    std::size_t m_at = 0;
    int m_depth = 0;
    bool m_inString = false;
    bool m_escaped = false;
    std::size_t m_stringStart = 0;
    std::size_t m_nameKey = 0;
    Pending m_pending = Pending::none;
    bool m_done = false;
};

} // namespace TarvikReveal
