/*
 * Queues whole-document saves with the shared background saver and brings their results back
 * through the hand-off. Paths marked by `keepAside` sit in a set that the caller and the save job
 * share under a mutex. The job looks its path up there, copies a marked file aside first, and then
 * writes the new contents atomically.
 */
#include "TarvikMacApp/Library/StoreWriter.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/KeepAside.hpp"
#include "TarvikPlatform/MainQueue.hpp"

#include <mutex>
#include <set>

// Shared with the saver's worker.
struct TarvikMacStoreWriter::Unread {
    std::mutex mutex;
    std::set<std::filesystem::path> files;
};

TarvikMacStoreWriter::TarvikMacStoreWriter()
    : m_unread(std::make_shared<Unread>()), m_handoff(tarvik::MainQueue::shared().poster())
{}

TarvikMacStoreWriter::~TarvikMacStoreWriter()
{
    flush();
}

void TarvikMacStoreWriter::write(const std::filesystem::path& file, std::string contents, Reported reported)
{
    tarvik::BackgroundSaver::shared().save(
        file,
        [this, file, contents = std::move(contents), unread = m_unread, back = m_handoff.handBacker()] {
            bool keepAsideFirst = false;
            {
                // Held for the lookup alone, so marking another path never waits for the copy.
                const std::lock_guard lock(unread->mutex);
                keepAsideFirst = unread->files.contains(file);
            }
            if (keepAsideFirst) {
                // A copy that cannot be made leaves the file as it is: nothing is saved over it.
                const auto copy = tarvik::keepAside(file);
                {
                    const std::lock_guard lock(unread->mutex);
                    // The mark goes only once `keepAside` has returned: if it throws, the path
                    // stays marked and the write below is not reached.
                    unread->files.erase(file);
                }
                if (copy)
                    back([this, copy] { m_keptAside = copy; });
            }
            tarvik::writeAtomically(file, contents);
        },
        std::chrono::milliseconds(0),
        [back = m_handoff.handBacker(), reported = std::move(reported)](const std::optional<std::string>& failure) {
            back([reported, failure] { reported(failure); });
        });
}

void TarvikMacStoreWriter::keepAside(const std::filesystem::path& file, bool before)
{
    const std::lock_guard lock(m_unread->mutex);
    if (before)
        m_unread->files.insert(file);
    else
        m_unread->files.erase(file);
}

void TarvikMacStoreWriter::flush()
{
    tarvik::BackgroundSaver::shared().flush();
}
