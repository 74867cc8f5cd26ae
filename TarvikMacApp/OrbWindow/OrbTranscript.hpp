#pragma once

#include "TarvikMacApp/Library/MacLibrary.hpp"
#include "TarvikViews/View.hpp"

#include <optional>
#include <string>

class TarvikMacModel;

// The scrolling column of the open chat: its stored turns in order and, below them, the reply
// being written for this chat. It follows the reply as it streams and otherwise leaves the
// scroll position alone, so a chat opens at its first turn.
struct TarvikOrbTranscript {
    TarvikMacModel* model = nullptr;
    TarvikMacChat chat;
    // The window's addressee, drawn on agent turns that name no agent in a chat of no agent.
    std::optional<std::string> selectedAgent;

    tarvik::views::View body() const;

    // The agent drawn on `turn`: its own, else the chat's, else the selected one, else "orb".
    std::string agentOf(const TarvikLinkTurn& turn) const;
};
