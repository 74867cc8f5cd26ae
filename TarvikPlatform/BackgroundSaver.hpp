#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tarvik {

// Saves files on one worker thread, so that no store writes (and waits for the disk) on the
// window's thread. For each file the latest write queued wins; one write runs at a time; a write
// is due `delay` after the first change that queued it, so steady typing still reaches the disk in
// time. A file whose write fails is reported once, and once more when a write of it works again.
// Everything queued is written before the saver goes away.
class BackgroundSaver {
public:
    // Writes the file; throws FileError when it cannot.
    using Write = std::function<void()>;
    // Called on the worker: the failure's description when writing the file starts failing,
    // nothing when it works again.
    using Report = std::function<void(const std::optional<std::string>& failure)>;

    BackgroundSaver();
    ~BackgroundSaver();
    BackgroundSaver(const BackgroundSaver&) = delete;
    BackgroundSaver& operator=(const BackgroundSaver&) = delete;

    // The saver every store of the application writes through.
    static BackgroundSaver& shared();

    // Queues `write` for `file` in place of one queued earlier that has not started.
    void save(const std::filesystem::path& file, Write write, std::chrono::milliseconds delay, Report report = {});
    // Writes everything queued now and waits for it.
    void flush();
    // Why the last write of `file` failed; nothing when it worked or none was made.
    std::optional<std::string> failure(const std::filesystem::path& file) const;

private:
    struct Pending {
        Write write;
        Report report;
        std::chrono::steady_clock::time_point due;
    };

    void run(std::stop_token stop);
    void write(const std::filesystem::path& file, Pending& pending);

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::map<std::filesystem::path, Pending> m_pending;
    std::map<std::filesystem::path, std::string> m_failures;
    // Counts saves, so that a wait for one write's moment notices a write due sooner.
    std::uint64_t m_queued = 0;
    bool m_writing = false;
    int m_flushing = 0;
    std::jthread m_worker;
};

} // namespace tarvik
