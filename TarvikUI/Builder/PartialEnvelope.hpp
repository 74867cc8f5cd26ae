#pragma once

#include "TarvikUI/Builder/AgentBuildResult.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Readers of a builder reply that is still arriving: each gives what is already complete enough to
// show of one key, from the first occurrence of that key on, and nothing of what is not there yet.
// They read the whole text on every call and keep nothing between calls.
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

} // namespace TarvikPartialEnvelope

// The app's name from a reply, even while it is being written.
namespace TarvikReveal {

// The value after the first "name" key, as far as it has come, at most 49 characters, trimmed.
std::optional<std::string> extractName(std::string_view text);
// The same, looked for from the document object on when there is one.
std::optional<std::string> extractEnvelopeName(std::string_view text);

} // namespace TarvikReveal
