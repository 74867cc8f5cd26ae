#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>

// The kind of thing the generation service is asked to make. Not the interface's kind of a link,
// which shares the name and is never converted into this one.
#define TARVIK_ENUMERATE_MEDIA_KIND(X) X(image) X(video) X(audio) X(model3d)
enum class TarvikMediaKind { TARVIK_ENUMERATE_MEDIA_KIND(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikMediaKind, TARVIK_ENUMERATE_MEDIA_KIND)

namespace tarvik {

// Every kind, in the order the agent's media tools are offered.
inline constexpr std::array allMediaKinds{TarvikMediaKind::image, TarvikMediaKind::video, TarvikMediaKind::audio,
                                          TarvikMediaKind::model3d};

} // namespace tarvik
