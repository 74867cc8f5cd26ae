#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikViews/Observation.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Writes a store's file through the background saver, so that the window's thread never waits for
// the disk: the latest document wins, a file that did not read is kept aside before the first
// write over it, and what became of the writes comes back on the main thread. Lives on the main
// thread with its store.
class TarvikMacStoreWriter {
public:
    // Hears the failure's description when writing the file starts failing, and nothing when it
    // works again.
    using Reported = std::function<void(const std::optional<std::string>& failure)>;

    TarvikMacStoreWriter();
    // Waits for what is queued: a store's file is written before the store goes.
    ~TarvikMacStoreWriter();
    TarvikMacStoreWriter(const TarvikMacStoreWriter&) = delete;
    TarvikMacStoreWriter& operator=(const TarvikMacStoreWriter&) = delete;

    // Queues `contents` for `file`.
    void write(const std::filesystem::path& file, std::string contents, Reported reported);
    // Whether `file` is to be kept aside before the next write over it.
    void keepAside(const std::filesystem::path& file, bool before);
    // Waits for every write queued: before a file is read again.
    static void flush();

    // Where a file that did not read was kept aside, once that happened.
    const std::optional<std::filesystem::path>& keptAside() const { return m_keptAside.get(); }

private:
    struct Unread;

    std::shared_ptr<Unread> m_unread;
    tarvik::views::Tracked<std::optional<std::filesystem::path>> m_keptAside;
    tarvik::WorkHandoff m_handoff;
};
