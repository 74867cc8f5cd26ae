#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

// The small panel beside the desktop companion: a question field over one row of controls
// (attach files, the agent asked, the chosen files, the chat model, close, send). It keeps only
// what is being typed and chosen; every decision goes out through its callbacks.
struct TarvikPetAskView {
    // The agent the question goes to.
    std::string agent;
    // The agents offered in the agent list, in order.
    std::vector<std::string> team;
    std::function<void(const std::string& agent)> onPick;
    // The model shown on the model button.
    std::string chosen;
    std::function<void(const std::string& model)> onModel;
    // Takes the question, with the chosen files named at its end.
    std::function<void(const std::string& message)> onSend;
    std::function<void()> onClose;
    // Told when the agent list or the model list opens (true) and when both are closed again, so
    // that the panel's window can make room for them.
    std::function<void(bool open)> onListShown = nullptr;
    // A drag that starts on the panel's background, not on one of its controls: the window
    // moves with it.
    std::function<void()> onDragBackground = nullptr;

    static constexpr double width = 460;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
