#pragma once

#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Builder/AgentBuildResult.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// The clarifying questions an agent asks before it builds, each with its answers as single-choice
// rows. A pick of an unanswered question goes straight to the owner; what the owner records in
// `answered` (question id to the position of the chosen option) shows that option selected and the
// question's others disabled. The card keeps no state of its own.
struct TarvikAgentQuestionsCard {
    std::vector<TarvikAgentQuestion> questions;
    std::map<tarvik::Uuid, std::int64_t> answered;
    std::function<void(const TarvikAgentQuestion&, std::int64_t)> onPick;

    TarvikAgentQuestionsCard(std::vector<TarvikAgentQuestion> questions, std::map<tarvik::Uuid, std::int64_t> answered,
                             std::function<void(const TarvikAgentQuestion&, std::int64_t)> onPick)
        : questions(std::move(questions)), answered(std::move(answered)), onPick(std::move(onPick))
    {}

    // One question: its prompt over its option rows.
    tarvik::views::View questionBlock(const tarvik::views::ViewContext& context,
                                      const TarvikAgentQuestion& question) const;
    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
