#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Brain/EvolutionEvent.hpp"
#include "TarvikKit/Brain/Provenance.hpp"
#include "TarvikPlatform/Uuid.hpp"

// Where a host keeps its projects' brains. A call may take long (a store on disk or across the
// network) and throws when it cannot answer; callers make them away from the window's thread, so an
// implementation guards whatever its calls share.
class TarvikBrainRepository {
public:
    virtual ~TarvikBrainRepository() = default;

    // That project's brain; throws when the project has none.
    virtual TarvikBrain brain(const tarvik::Uuid& projectID) = 0;
    // The project's current files, as content hashes by path, or the unknown view.
    virtual TarvikFileView files(const tarvik::Uuid& projectID) = 0;
    virtual void save(const TarvikBrain& brain) = 0;
    virtual void append(const TarvikEvolutionEvent& event, const tarvik::Uuid& projectID) = 0;
};
