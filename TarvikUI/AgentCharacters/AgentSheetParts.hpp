#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

// Pieces the agent sheets share, so that they look alike.
namespace TarvikAgentSheetParts {

// "@", the name again (never the handle), " · " and the role's text.
std::string byline(const std::string& name, const std::string& role);
// The full-width, 52-point primary action on the inverse capsule.
tarvik::views::View primaryButton(const tarvik::views::ViewContext& context, std::string title,
                                  std::function<void()> action);
// A section's title: upper-cased, spaced out by `tracking`, in the secondary colour.
tarvik::views::View sectionTitle(const tarvik::views::ViewContext& context, const std::string& title,
                                 double tracking = 1.2);

} // namespace TarvikAgentSheetParts
