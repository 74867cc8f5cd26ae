#pragma once

#include "TarvikServices/Records/Platform.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The builder's knowledge modules: markdown files in the interface bundle's "Encyclopedia" folder,
// picked for a build by platform and brief and folded into the system text. Files are read on
// every call; a module that is missing, unreadable or empty is left out. Each operation has a form
// that reads from a given folder in place of the bundle's.
namespace TarvikEncyclopedia {

using Root = std::optional<std::filesystem::path>;

// The bundle's "Encyclopedia" folder; absent when the bundle is not there.
Root root();

// One module's text, trimmed; absent when missing, not UTF-8 or empty.
std::optional<std::string> module(std::string_view path, const Root& from = root());
// Whether the document vocabulary module is installed.
bool isMounted(const Root& from = root());

std::string stackModule(TarvikPlatform platform);
// The module of the first domain whose word the lower-cased brief contains.
std::optional<std::string> domainModule(std::string_view brief);
// The module paths of one build, in the order their texts are joined.
std::vector<std::string> modules(TarvikPlatform platform, std::string_view brief);
// The readable modules' texts, each under its path, joined by rules; empty when none reads.
std::string brain(TarvikPlatform platform, std::string_view brief, const Root& from = root());

} // namespace TarvikEncyclopedia
