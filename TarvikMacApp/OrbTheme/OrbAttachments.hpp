#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

// Files attached to a message. Their paths travel at the end of the message text, so the agent's
// file tools can open them; the person sees them as chips, in the composer and in the sent turn.
namespace TarvikOrbAttachments {

// `text` followed by a block naming each path on a line of its own.
std::string append(const std::string& text, const std::vector<std::string>& paths);

struct Parts {
    std::string text;
    std::vector<std::string> paths;
};

// The inverse of `append`: the words before the block and the paths it names. A message without
// such a block is all text.
Parts split(const std::string& message);

// A row of chips, one per path, showing the file's name (the path as its tooltip). With `remove`,
// each chip has a button that hands its path back.
tarvik::views::View chips(const std::vector<std::string>& paths,
                          std::function<void(const std::string& path)> remove = nullptr);

} // namespace TarvikOrbAttachments
