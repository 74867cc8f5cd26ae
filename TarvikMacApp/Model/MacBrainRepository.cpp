/*
 * Serves one brain and its folder as a pair, replaced together under a mutex and handed out only
 * to callers naming that brain's project. Readers take what they need under the lock and do the
 * slow part, copying the brain or reading the folder, after releasing it.
 */
#include "TarvikMacApp/Model/MacBrainRepository.hpp"

#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Brain/BrainBuilder.hpp"

#include <stdexcept>

void TarvikMacBrainRepository::serve(const TarvikBrain& brain, std::filesystem::path folder)
{
    // Copied before locking, so readers do not wait for it.
    auto copy = std::make_shared<const TarvikBrain>(brain);
    std::lock_guard lock(m_mutex);
    m_brain = std::move(copy);
    m_folder = std::move(folder);
}

TarvikBrain TarvikMacBrainRepository::brain(const tarvik::Uuid& projectID)
{
    // Sharing ownership keeps this brain alive if serve replaces it before the copy below is made.
    std::shared_ptr<const TarvikBrain> served;
    {
        std::lock_guard lock(m_mutex);
        served = m_brain;
    }
    // Before the first serve the pointer is null, which throws as a foreign project does.
    if (!served || served->projectID != projectID)
        throw std::runtime_error("no brain of this project is open");
    return *served;
}

TarvikFileView TarvikMacBrainRepository::files(const tarvik::Uuid& projectID)
{
    std::filesystem::path folder;
    {
        std::lock_guard lock(m_mutex);
        if (!m_brain || m_brain->projectID != projectID)
            throw std::runtime_error("no folder of this project is open");
        folder = m_folder;
    }
    const TarvikAppDocument read = TarvikMacModel::sourceDocument(folder);
    return TarvikFileView::known(TarvikBrainBuilder::fileHashes(*read.sources));
}

void TarvikMacBrainRepository::save(const TarvikBrain&)
{
    throw std::runtime_error("a brain is made by opening its folder, not stored");
}

void TarvikMacBrainRepository::append(const TarvikEvolutionEvent&, const tarvik::Uuid&)
{
    throw std::runtime_error("a brain is made by opening its folder, not stored");
}
