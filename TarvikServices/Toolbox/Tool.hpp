#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

// The kinds of deliverable a person can ask a tool for; the raw names are the case names, and a
// tool kind is written to JSON as its raw name.
#define TARVIK_ENUMERATE_TOOL(X)                                                                                       \
    X(presentation) X(docs) X(music) X(animation) X(image) X(object3d) X(resume) X(research) X(diagram) X(wireframe)
enum class TarvikTool { TARVIK_ENUMERATE_TOOL(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikTool, TARVIK_ENUMERATE_TOOL)

namespace tarvik {

// Every tool kind, in the order every list that offers all tools shows them.
#define TARVIK_TOOL_CASE_VALUE(name) TarvikTool::name,
inline constexpr std::array<TarvikTool, 10> allTools{TARVIK_ENUMERATE_TOOL(TARVIK_TOOL_CASE_VALUE)};
#undef TARVIK_TOOL_CASE_VALUE

// What lists tell tool kinds apart by: the raw name.
inline std::string toolId(TarvikTool tool)
{
    return std::string(rawName(tool));
}
// The symbol that stands for the tool.
std::string_view symbol(TarvikTool tool);
// The text of "tool.<raw name>" in the current locale.
std::string localizedName(TarvikTool tool);
// The key of the prompt field's placeholder, "tool.<raw name>.placeholder", not looked up.
std::string placeholderKey(TarvikTool tool);

} // namespace tarvik
