#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string_view>
#include <utility>

// The platform a made app targets; its raw names are the case names, written into a document's
// `platform`.
#define TARVIK_ENUMERATE_PLATFORM(X) X(ios) X(android) X(web) X(expo)
enum class TarvikPlatform { TARVIK_ENUMERATE_PLATFORM(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikPlatform, TARVIK_ENUMERATE_PLATFORM)
