#pragma once

#include "TarvikServices/Builder/Building.hpp"
#include "TarvikUI/Chat/ChatPeer.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

class TarvikMacModel;

// The gallery pages of the agent and team chats over the system state document: a chat's messages
// come from the document and go back into it after every change. Signed in, replies come from the
// account's build function, builds from the builder agent and walks from its planner; signed out,
// sample answers, the sample builder and a sample walk say that they are samples.
struct TarvikAgentChatDemo {
    enum class Kind { agent, team };

    // The chat of the agent (or team) with the id `value`; with no id, the first hired agent (or
    // the newest team, else a sample team of the first three roster agents).
    static tarvik::views::View make(TarvikMacModel& model, Kind kind, const std::string& value,
                                    std::function<void()> close);
    // Has every chat open now or later ask for four sample file requests in the "ask" mode.
    static void askFileRequests();
};

// Opens the gallery window of the chat with `peer`, or raises it when it is open already.
void openGalleryChat(TarvikMacModel& model, const TarvikChatPeer& peer);

// The builder the gallery windows make apps with: the real one when signed in or with a provider
// key kept on this computer, else the sample builder, which says so through `sample`.
struct TarvikGalleryBuilder {
    std::unique_ptr<TarvikBuilding> builder;
    bool sample = false;

    static TarvikGalleryBuilder make();
};

// Runs a builder's `work` on a worker: the failure as the sentence to show (empty when the work was
// done), or nothing when the work failed because it was stopped, and so nobody waits for an answer.
std::optional<std::string> galleryBuilderAttempt(const std::stop_token& stop, const std::function<void()>& work);
