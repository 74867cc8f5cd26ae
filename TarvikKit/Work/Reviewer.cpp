#include "TarvikKit/Work/Reviewer.hpp"

const TarvikAgentDefinition& TarvikReviewer::definition()
{
    static const TarvikAgentDefinition reviewer{
        .id = "reviewer",
        .version = 1,
        .origin = TarvikAgentOrigin::builtIn,
        .domain = TarvikDomain::development,
        .name = "Reviewer",
        .role = "reviewer",
        .summary = "Checks the work against what was asked, and against the evidence.",
        .mission = "Decide whether each condition of done is actually met, and say what proves it.",
        .capabilities = {"review", "verification"},
        .skills = {"requirement checking", "evidence assessment"},
        .skillNotes = {},
        .ruleIDs = {},
        .grant = TarvikCapabilityGrant::readOnly(),
        .autonomy = TarvikAutonomy::observe,
        .model = std::nullopt,
        .maySpawn = 0,
        .maxDepth = 2,
    };
    return reviewer;
}
