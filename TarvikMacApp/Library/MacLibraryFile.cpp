/*
 * Keeps one library file current: it reads the file, puts its two secrets in the secret store, and
 * writes later states back from a worker thread. The caller's thread leaves a secret-free copy in
 * a one-place slot guarded by a mutex, and the worker takes it out once its moment has come or a
 * flush asks for it. A single condition variable carries both directions, new work to the worker
 * and finished writes to flush. Opening has to come before saving, since it sets the path and the
 * secret values that saves compare against.
 */
#include "TarvikMacApp/Library/MacLibraryFile.hpp"

#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikPlatform/KeepAside.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/SecretStore.hpp"

#include <array>

namespace {

constexpr std::string_view secretService = "app.tarvik.library";

struct SecretField {
    std::string_view name;
    std::optional<std::string> TarvikMacSettings::*field;
};
// The position here is also the index into m_secretValues, so both arrays need the same length and
// order.
constexpr std::array<SecretField, 2> secretFields{{
    {"githubToken", &TarvikMacSettings::githubToken},
    {"mediaKey", &TarvikMacSettings::mediaKey},
}};

// For "work.json" and "mediaKey" this gives "work.mediaKey".
std::string secretAccount(const std::filesystem::path& file, std::string_view field)
{
    return file.stem().string() + "." + std::string(field);
}

// Works on its own copy, so the caller's library keeps its secrets.
TarvikMacLibrary withoutSecrets(TarvikMacLibrary library)
{
    for (const auto& secret : secretFields)
        (library.settings.*secret.field).reset();
    return library;
}

} // namespace

std::string TarvikMacLibraryRecovery::message() const
{
    std::string what = lost.empty() ? "The library file " + file.filename().string() + " could not be read"
                                    : "Parts of the library file " + file.filename().string() + " could not be read";
    if (!keptAt)
        return what + ", and no copy of it could be made, so it is left as it is and changes are not saved.";
    return what + "; the old file was kept as " + keptAt->string() + ".";
}

TarvikMacLibraryFile::TarvikMacLibraryFile(tarvik::SecretStore& secrets, tarvik::MainQueue& queue,
                                           std::chrono::milliseconds delay)
    : m_secrets(secrets),
      m_queue(queue),
      m_delay(delay),
      m_worker([this](std::stop_token stop) { run(std::move(stop)); })
{}

TarvikMacLibraryFile::~TarvikMacLibraryFile()
{
    flush();
    // The worker returns without writing once stop is requested, so the flush has to come first.
    // m_worker is declared last and is therefore joined before the mutex and condition it uses are
    // destroyed.
    m_worker.request_stop();
}

TarvikMacLibrary TarvikMacLibraryFile::open(const std::filesystem::path& file)
{
    flush();
    auto reading = TarvikMacLibraryStore::read(file);
    m_file = file;
    m_recovery.reset();
    if (reading.unreadable || !reading.losses.empty()) {
        TarvikMacLibraryRecovery recovery{file, std::nullopt, reading.losses};
        try {
            recovery.keptAt = tarvik::keepAside(file);
        } catch (const tarvik::FileError&) {
            const std::lock_guard lock(m_mutex);
            // The worker looks this set up while writing, hence the lock.
            m_protected.insert(file);
        }
        m_recovery = std::move(recovery);
    }

    bool fileHeldSecrets = false;
    for (std::size_t index = 0; index < secretFields.size(); ++index) {
        auto& value = reading.library.settings.*secretFields[index].field;
        const std::string account = secretAccount(file, secretFields[index].name);
        if (value) {
            m_secrets.set(secretService, account, *value);
            fileHeldSecrets = true;
        } else {
            value = m_secrets.get(secretService, account);
        }
        // Remembered so that a save with the same value leaves the secret store alone.
        m_secretValues[index] = value;
    }
    // A secret left in the file in the clear is written out of it right away.
    if (fileHeldSecrets)
        schedule({file, withoutSecrets(reading.library)}, true);
    return std::move(reading.library);
}

void TarvikMacLibraryFile::save(const TarvikMacLibrary& library)
{
    for (std::size_t index = 0; index < secretFields.size(); ++index) {
        const auto& value = library.settings.*secretFields[index].field;
        if (value == m_secretValues[index])
            continue;
        // A cleared secret is stored as an empty string. If this throws, the remembered value
        // stays old and the next save tries again.
        m_secrets.set(secretService, secretAccount(m_file, secretFields[index].name), value.value_or(""));
        m_secretValues[index] = value;
    }
    schedule({m_file, withoutSecrets(library)}, false);
}

// With a delay of 300 ms, saves at 0, 100 and 250 ms give one write at 300 ms holding the state
// from 250.
void TarvikMacLibraryFile::schedule(Pending pending, bool promptly)
{
    const std::lock_guard lock(m_mutex);
    // A write already waiting keeps its moment, so steady typing still reaches the disk in time.
    if (!m_pending || promptly)
        m_due = std::chrono::steady_clock::now() + (promptly ? std::chrono::milliseconds(0) : m_delay);
    m_pending = std::move(pending);
    m_changed.notify_all();
}

void TarvikMacLibraryFile::flush()
{
    std::unique_lock lock(m_mutex);
    m_flushing = true;
    m_changed.notify_all();
    // An empty slot is not enough: the worker empties it before the write has begun, and m_writing
    // covers that gap.
    m_changed.wait(lock, [&] { return !m_pending && !m_writing; });
    m_flushing = false;
}

std::optional<TarvikMacLibraryRecovery> TarvikMacLibraryFile::takeRecovery()
{
    return std::exchange(m_recovery, std::nullopt);
}

void TarvikMacLibraryFile::run(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, stop, [&] { return m_pending.has_value(); });
        if (stop.stop_requested())
            return;
        // Ends at the due moment, or early on a flush or a stop request.
        m_changed.wait_until(lock, stop, m_due, [&] { return m_flushing; });
        if (!m_pending)
            continue;
        Pending pending = std::move(*m_pending);
        m_pending.reset();
        m_writing = true;
        // Released during the disk write so that saves can queue meanwhile; write() also locks
        // this mutex itself.
        lock.unlock();
        write(std::move(pending));
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}

void TarvikMacLibraryFile::write(Pending pending)
{
    try {
        bool isProtected = false;
        {
            const std::lock_guard lock(m_mutex);
            isProtected = m_protected.contains(pending.file);
        }
        if (isProtected)
            throw tarvik::FileError("write", pending.file,
                                    "the unreadable file could not be kept aside, so it is not saved over");
        TarvikMacLibraryStore::save(pending.library, pending.file);
    } catch (const tarvik::FileError& error) {
        // The callback and error are copied, so the posted task does not need this object.
        m_queue.post([report = onSaveFailure, error] {
            if (report)
                report(error);
        });
    }
}
