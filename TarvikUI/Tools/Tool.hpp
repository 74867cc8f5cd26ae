#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

// The kinds of deliverable a person can ask a tool for; the raw names are the case names.
#define TARVIK_ENUMERATE_TOOL(X)                                                                                       \
    X(presentation) X(docs) X(music) X(animation) X(image) X(object3d) X(resume) X(research) X(diagram) X(wireframe)
enum class TarvikTool { TARVIK_ENUMERATE_TOOL(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikTool, TARVIK_ENUMERATE_TOOL)

namespace tarvik {

// The text of "tool.<raw name>" in the current locale.
std::string localizedName(TarvikTool tool);

} // namespace tarvik
