#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"

// The independent reviewer: a read-only agent that checks finished work against what was asked and
// against the evidence. Only its agent definition exists so far; the brief, the reading of its reply
// and the applying of a review come with the work orchestration.
struct TarvikReviewer {
    // Built once, on first use.
    static const TarvikAgentDefinition& definition();
};
