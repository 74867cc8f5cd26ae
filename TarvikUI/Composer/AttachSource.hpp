#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

// Where an attachment comes from, as the attach sheet's row of tiles offers them.
#define TARVIK_ENUMERATE_ATTACH_SOURCE(X) X(camera) X(photos) X(screens) X(files)
enum class TarvikAttachSource { TARVIK_ENUMERATE_ATTACH_SOURCE(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikAttachSource, TARVIK_ENUMERATE_ATTACH_SOURCE)

namespace tarvik {

// Every source in declaration order: the tiles from left to right.
#define TARVIK_ATTACH_SOURCE_CASE_VALUE(name) TarvikAttachSource::name,
inline constexpr std::array<TarvikAttachSource, 4> allAttachSources{
    TARVIK_ENUMERATE_ATTACH_SOURCE(TARVIK_ATTACH_SOURCE_CASE_VALUE)};
#undef TARVIK_ATTACH_SOURCE_CASE_VALUE

// The text of "context.attach.<case name>" in the current locale: the tile's caption.
std::string localizedLabel(TarvikAttachSource source);
// The symbol drawn on the source's tile.
std::string_view symbol(TarvikAttachSource source);

} // namespace tarvik
