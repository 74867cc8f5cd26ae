#pragma once

#include "TarvikViews/Font.hpp"

#include <QString>

#include <optional>

namespace tarvik::views::detail {

// The installed family that stands for a family asked for by name: the family itself when it is
// installed; for a missing face of a serif, monospaced or rounded design, the one fontconfig finds
// nearest to it among faces of that design, so the face keeps its character; else nothing (the
// system font stands in).
std::optional<QString> installedFamily(const char* family, Font::Design design);

} // namespace tarvik::views::detail
