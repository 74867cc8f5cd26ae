#pragma once

#include "TarvikServices/AppDocument/Stack.hpp"
#include "TarvikServices/Builder/DocumentCheck.hpp"
#include "TarvikServices/Builder/Encyclopedia.hpp"
#include "TarvikServices/Records/Mode.hpp"
#include "TarvikServices/Records/Platform.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TarvikAppDocument;

// The texts the builder sends a model. They are the contract with the model, so they are fixed
// English whatever the person's language.
namespace tarvik::builderPrompts {

// Who the builder is, the envelope it answers with, the encyclopedia for this platform and brief,
// the worked example and the rules the document check enforces.
std::string systemPrompt(TarvikPlatform platform, std::string_view brief,
                         const TarvikEncyclopedia::Root& encyclopedia = TarvikEncyclopedia::root());
// A build's user turn: the mode's instruction, then the brief or the app as it stands with the change.
std::string userPrompt(std::string_view brief, const std::optional<TarvikAppDocument>& existing, TarvikMode mode);
// The turn that sends failed checks back, or asks for the project the last answer left out.
std::string followUp(const std::vector<TarvikDocumentProblem>& problems, bool projectMissing, const TarvikStack& stack);

} // namespace tarvik::builderPrompts
