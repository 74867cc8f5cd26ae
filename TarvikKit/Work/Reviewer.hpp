#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Work/Review.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TarvikAgentResult;
struct TarvikModelChoice;
struct TarvikWorkItem;

// The independent reviewer: a read-only agent that checks finished work against what was asked and
// against the evidence. The model call is the caller's; this writes what goes in and reads what
// comes back.
struct TarvikReviewer {
    // Built once, on first use.
    static const TarvikAgentDefinition& definition();

    // A model for the review that does not share the worker's blind spots: another provider if
    // one is available, else another model; none for a locked worker choice.
    static std::optional<TarvikModelChoice> independentOf(const TarvikModelChoice& worker,
                                                          const std::vector<TarvikModelChoice>& available);

    static std::string brief(const TarvikWorkItem& work, const std::vector<TarvikReviewKind>& kinds,
                             const TarvikAgentResult& result);

    // Reads a free-text reply into one finding per condition, must conditions first.
    static TarvikReview read(std::string_view reply, const TarvikWorkItem& work, const std::string& reviewer,
                             const std::string& model, bool independent, const std::vector<TarvikReviewKind>& kinds);

    // Marks the item's conditions from the findings and moves it to the review's verdict when
    // that move is legal; true when the state moved.
    static bool apply(const TarvikReview& review, TarvikWorkItem& work);
};
