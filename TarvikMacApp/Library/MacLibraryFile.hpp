#pragma once

#include "TarvikMacApp/Library/MacLibrary.hpp"
#include "TarvikPlatform/FileError.hpp"

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {
class MainQueue;
class SecretStore;
} // namespace tarvik

// What was wrong with a library file when it was opened, told to the person once.
struct TarvikMacLibraryRecovery {
    std::filesystem::path file;
    // Where the old file was copied before anything was saved over it; none when the copy could
    // not be made, and then nothing is saved over the file.
    std::optional<std::filesystem::path> keptAt;
    // Key paths of what could not be read; empty when the file could not be read at all.
    tarvik::ReadLosses lost;

    // One sentence for the window.
    std::string message() const;

    friend bool operator==(const TarvikMacLibraryRecovery&, const TarvikMacLibraryRecovery&) = default;
};

// The current library file of the application. Saves are coalesced so that typing into a field
// does not rewrite the file at every key: the latest state wins, one write at a time runs on a
// worker, and a change is on disk within `delay`. Everything pending is written before another
// file is opened and when the object goes away.
//
// The GitHub token and the media key live in the secret store, one item per library file, never
// in the file; a file that still holds them gives them up to the secret store when opened.
class TarvikMacLibraryFile {
public:
    explicit TarvikMacLibraryFile(tarvik::SecretStore& secrets, tarvik::MainQueue& queue,
                                  std::chrono::milliseconds delay = std::chrono::milliseconds(300));
    ~TarvikMacLibraryFile();
    TarvikMacLibraryFile(const TarvikMacLibraryFile&) = delete;
    TarvikMacLibraryFile& operator=(const TarvikMacLibraryFile&) = delete;

    // Writes what is pending for the current file, then reads `file` and makes it current.
    TarvikMacLibrary open(const std::filesystem::path& file);
    const std::filesystem::path& current() const { return m_file; }

    // Queues the library for the current file. Secrets go to the secret store at once (a
    // SecretStoreError is thrown to the caller).
    void save(const TarvikMacLibrary& library);
    // Writes what is pending now and waits for it.
    void flush();

    // What was wrong with the file last opened; given once.
    std::optional<TarvikMacLibraryRecovery> takeRecovery();

    // Called on the main queue for every write that failed; the file keeps its last saved state
    // and the next save writes again. Set it before the first save.
    std::function<void(const tarvik::FileError&)> onSaveFailure;

private:
    struct Pending {
        std::filesystem::path file;
        TarvikMacLibrary library;
    };

    void run(std::stop_token stop);
    void write(Pending pending);
    void schedule(Pending pending, bool promptly);

    tarvik::SecretStore& m_secrets;
    tarvik::MainQueue& m_queue;
    const std::chrono::milliseconds m_delay;
    std::filesystem::path m_file;
    // The GitHub token and the media key as the secret store holds them for the current file.
    std::array<std::optional<std::string>, 2> m_secretValues;
    std::optional<TarvikMacLibraryRecovery> m_recovery;

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::optional<Pending> m_pending;
    std::chrono::steady_clock::time_point m_due;
    bool m_writing = false;
    bool m_flushing = false;
    // Files that could not be read and could not be kept aside: never saved over.
    std::set<std::filesystem::path> m_protected;
    std::jthread m_worker;
};
