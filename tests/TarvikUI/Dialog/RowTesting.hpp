#pragma once

#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Node.hpp"
#include "TarvikViews/TestHost.hpp"

#include <string>

// What the conversation rows' tests read off the test host: the animated values of a row's nodes
// and the animation each one moves under.
namespace tarvik::testing::dialogrows {

inline views::EnvironmentValues motionSetting(bool reduceMotion)
{
    return views::EnvironmentValues().with<views::ReduceMotionKey>(reduceMotion);
}

// The nearest channel `name` on the element's node or around it.
inline const views::detail::AnimatedChannel* channelAround(const views::Element& element, const std::string& name)
{
    for (views::detail::Node* node = element.node(); node; node = node->parent) {
        const auto found = node->channels.find(name);
        if (found != node->channels.end())
            return &found->second;
    }
    return nullptr;
}

// The first channel `name` inside `node`, depth first.
inline const views::detail::AnimatedChannel* channelInside(views::detail::Node& node, const std::string& name)
{
    const auto found = node.channels.find(name);
    if (found != node.channels.end())
        return &found->second;
    for (auto& child : node.children) {
        if (const auto* inside = channelInside(*child, name))
            return inside;
    }
    return nullptr;
}

// The opacity the element is drawn at now, as the nearest opacity effect around it presents it.
inline double shownOpacity(const views::Element& element)
{
    const auto* channel = channelAround(element, "opacity");
    if (!channel)
        return 1;
    return channel->value(element.node()->graph.now());
}

} // namespace tarvik::testing::dialogrows
