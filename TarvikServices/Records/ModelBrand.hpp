#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string_view>
#include <utility>

// The makers whose models the interface can show; each has its own drawn mark. The raw names are
// the case names, matched exactly.
#define TARVIK_ENUMERATE_MODEL_BRAND(X) X(claude) X(gemini) X(gpt) X(grok) X(qwen) X(deepseek) X(kimi) X(glm)
enum class TarvikModelBrand { TARVIK_ENUMERATE_MODEL_BRAND(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikModelBrand, TARVIK_ENUMERATE_MODEL_BRAND)
