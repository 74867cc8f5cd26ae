/*
 * Flattens a chain of path frames into a list of elements and renders such a list as text. The
 * list copies each key, so it stays valid after the frames are gone.
 */
#include "TarvikPlatform/JsonPath.hpp"

#include <algorithm>

namespace tarvik::json {

std::vector<Path::Element> Path::elements() const
{
    std::vector<Element> elements;
    // The walk goes from the innermost frame up to the root, which adds no element, hence the
    // reversal below.
    for (const Path* frame = this; frame && frame->m_kind != Kind::root; frame = frame->m_parent) {
        if (frame->m_kind == Kind::key)
            elements.emplace_back(std::string(frame->m_key));
        else
            elements.emplace_back(frame->m_index);
    }
    std::reverse(elements.begin(), elements.end());
    return elements;
}

std::string Path::string() const
{
    return pathString(elements());
}

std::string pathString(const std::vector<Path::Element>& elements)
{
    std::string text;
    for (const auto& element : elements) {
        if (const auto* key = std::get_if<std::string>(&element)) {
            // No dot leads the text: index 0 then key "name" gives "[0].name".
            if (!text.empty())
                text += '.';
            text += *key;
        } else {
            text += '[' + std::to_string(std::get<std::size_t>(element)) + ']';
        }
    }
    return text;
}

} // namespace tarvik::json
