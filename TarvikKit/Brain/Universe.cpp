/*
 * Advancing a universe archives its current state as a history entry, then installs the new one.
 */
#include "TarvikKit/Brain/Universe.hpp"

#include "TarvikPlatform/Uuid.hpp"

void TarvikUniverse::advance(TarvikBrain to, std::optional<tarvik::Bytes> newDocument, std::string label,
                             const tarvik::Clock& clock)
{
    // Goes first because it moves the old brain and document out; agents are copied, since they
    // stay in force.
    history.push_back(
        {tarvik::Uuid::random(), clock.now(), std::move(label), std::move(brain), agents, std::move(document)});
    brain = std::move(to);
    document = std::move(newDocument);
}
