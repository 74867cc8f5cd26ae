#pragma once

#include "TarvikKit/Runtime/FileRequest.hpp"
#include "TarvikKit/Runtime/PermissionAnswer.hpp"
#include "TarvikViews/View.hpp"

#include <functional>

// One file request of an agent that waits for the person: what it wants to do, where, why, whether
// that is outside the project, and the answers. It reports the tapped answer and changes nothing.
struct TarvikPermissionCard {
    TarvikFileRequest request;
    std::function<void(TarvikPermissionAnswer)> onAnswer;

    // Allowing for good is offered only where the policy can keep it to this one kind of request:
    // creating or editing inside the project.
    static bool offersAlways(const TarvikFileRequest& request);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
