#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

// The platform a made app targets; its raw names are the case names, written into a document's
// `platform`.
#define TARVIK_ENUMERATE_PLATFORM(X) X(ios) X(android) X(web) X(expo)
enum class TarvikPlatform { TARVIK_ENUMERATE_PLATFORM(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikPlatform, TARVIK_ENUMERATE_PLATFORM)

namespace tarvik {

// Every platform in case order.
inline constexpr std::array allPlatforms{TarvikPlatform::ios, TarvikPlatform::android, TarvikPlatform::web,
                                         TarvikPlatform::expo};

// "platform.<raw name>.title" and "platform.<raw name>.subtitle", and their texts in the current locale.
std::string titleKey(TarvikPlatform platform);
std::string subtitleKey(TarvikPlatform platform);
std::string localizedTitle(TarvikPlatform platform);
std::string localizedSubtitle(TarvikPlatform platform);
// The device the platform's preview shows, by its own (untranslated) name.
std::string_view previewLabel(TarvikPlatform platform);

} // namespace tarvik
