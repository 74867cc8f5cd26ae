#pragma once

#include "TarvikKit/ProjectRecords/BrainRepository.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

// The brain of the folder open in the central model, and that folder's files read afresh at each
// ask, so that a file changed since the brain was built shows. The brain itself is built by opening
// the folder; here it is only served.
class TarvikMacBrainRepository final : public TarvikBrainRepository {
public:
    // What to serve from now on: a copy of the central model's brain and the folder it was built from.
    void serve(const TarvikBrain& brain, std::filesystem::path folder);

    // Throws unless `projectID` is the served brain's.
    TarvikBrain brain(const tarvik::Uuid& projectID) override;
    // The content hash of every source file of the folder, read as opening it reads them; a file
    // gone or no longer readable has none.
    TarvikFileView files(const tarvik::Uuid& projectID) override;
    // Brains are made by reading the folder, never stored: both throw.
    void save(const TarvikBrain& brain) override;
    void append(const TarvikEvolutionEvent& event, const tarvik::Uuid& projectID) override;

private:
    std::mutex m_mutex;
    std::shared_ptr<const TarvikBrain> m_brain;
    std::filesystem::path m_folder;
};
