#pragma once

#include "TarvikMacApp/Library/MacLibrary.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {
class MainQueue;
class SecretStore;
} // namespace tarvik
class TarvikOrbKeychainWrites;

// Where library files live, reading and writing one whole, and the application's current library
// file.
//
// The current file is saved through the background saver: the latest state wins, one write at a
// time runs on its worker, and a change is on disk within `delay` and the time one write takes.
// Everything pending is written before another file is opened and before the object goes away.
//
// The GitHub token and the media key live in the secret store, one item per library file, never
// in the file nor in a copy kept aside; a file that still holds them gives them up to the secret
// store when opened. While the secret store refuses one, it stays where it was, so it is not lost,
// and the refusal is reported. A secret changed in the library is given to the secret store on the
// keychain writes' thread, in order with every other keychain write, since a keyring may answer
// slowly or never: the window's thread never waits for it.
class TarvikMacLibraryStore {
public:
    // The default library file: "library.json" in the application's folder.
    static std::filesystem::path url();
    // One account's library file beside the default one: "library-<hash>.json", or
    // "library-guest.json" for no account or an empty one.
    static std::filesystem::path url(std::optional<std::string_view> account);

    // What reading a file gave, and what it could not give.
    struct Reading {
        TarvikMacLibrary library;
        // The file is there but could not be read or decoded; `library` is then empty.
        bool unreadable = false;
        // Key paths of what the lenient reader dropped from a file that did read.
        tarvik::ReadLosses losses;
        // How many chats without turns the file held (they are not in `library`).
        std::size_t emptyChatsDropped = 0;
    };
    // A missing file reads as an empty library; chats without turns are dropped (that is no loss).
    static Reading read(const std::filesystem::path& from);
    static TarvikMacLibrary load(const std::filesystem::path& from) { return read(from).library; }

    // The file's text: pretty-printed JSON with the keys of every object sorted.
    static std::string encode(const TarvikMacLibrary& library);
    // Writes the library whole and atomically (".library-<UUID>.tmp" beside the file, flushed, then
    // renamed over it), creating missing folders. On failure the old file stays as it was, no
    // temporary is left, and the FileError is thrown to the caller.
    static void save(const TarvikMacLibrary& library, const std::filesystem::path& to);

    // With a keychain writes' thread of its own, over a secret store that outlives it.
    explicit TarvikMacLibraryStore(tarvik::SecretStore& secrets, tarvik::MainQueue& queue,
                                   std::chrono::milliseconds delay = std::chrono::milliseconds(500),
                                   tarvik::BackgroundSaver& saver = tarvik::BackgroundSaver::shared());
    // Writing secrets on `writes`, the thread the application's other keychain writes go through,
    // which outlives the store; what is pending there keeps `secrets`.
    TarvikMacLibraryStore(std::shared_ptr<tarvik::SecretStore> secrets, TarvikOrbKeychainWrites& writes,
                          tarvik::MainQueue& queue, std::chrono::milliseconds delay = std::chrono::milliseconds(500),
                          tarvik::BackgroundSaver& saver = tarvik::BackgroundSaver::shared());
    // Writes what is pending for the file; a last write that fails is told on standard error, since
    // no window is left to show it. Secret writes still pending are finished by their thread.
    ~TarvikMacLibraryStore();
    TarvikMacLibraryStore(const TarvikMacLibraryStore&) = delete;
    TarvikMacLibraryStore& operator=(const TarvikMacLibraryStore&) = delete;

    // What opening a file takes from the disk and from the secret store, which may keep its
    // caller waiting: made on a worker by `prepare`, then made current by `open` on the main thread.
    struct Opening {
        std::filesystem::path file;
        // With the secrets filled in.
        Reading reading;
        // The secrets as the file itself held them, and as the secret store now holds them.
        std::array<std::optional<std::string>, 2> inFile;
        std::array<std::optional<std::string>, 2> stored;
        bool existed = false;
        // Sentences for the person about secrets the secret store refused.
        std::vector<std::string> problems;
    };
    // Reads `file` and its secrets; secrets the file still held are given to the secret store.
    // Touches no open store, so any thread may call it.
    static Opening prepare(const std::filesystem::path& file, tarvik::SecretStore& secrets);

    // Writes what is pending for the current file, then reads `file` and makes it current, with
    // the secrets filled in from the secret store. A file that did not read whole is kept aside
    // before the first write over it; one that held chats without turns or secrets is rewritten
    // without them at once.
    Reading open(const std::filesystem::path& file);
    // `open` with what `prepare` read: asks nothing of the secret store.
    Reading open(Opening opening);
    const std::filesystem::path& current() const { return m_file; }

    // Queues the library for the current file unless it equals what was queued or opened last.
    // A changed secret is queued for the secret store at once.
    void save(const TarvikMacLibrary& library);
    // Writes what is pending now, the file and the secrets, and waits for it.
    void flush();
    // Writes what is pending for the file now and waits for it, not for the secrets.
    void writeFiles();
    // Runs `work` with the secret store on the keychain writes' thread, after every secret write
    // queued before it, then what it returns (when anything) on the main queue while this store
    // lives. Reads that must see what this run wrote go through here.
    using SecretWork = std::function<std::function<void()>(tarvik::SecretStore& secrets)>;
    void inOrder(SecretWork work);
    // The secrets the whole application shares (the GitHub token, which Connectors changes too) as
    // `secrets` holds them now, by field; none for a field it does not share or could not read.
    // Asks the secret store, which may keep its caller waiting: any thread may call it.
    using SharedSecrets = std::array<std::optional<std::optional<std::string>>, 2>;
    static SharedSecrets readSharedSecrets(tarvik::SecretStore& secrets);
    // `settings` with what `readSharedSecrets` found, taken as stored.
    TarvikMacSettings withSharedSecrets(TarvikMacSettings settings, const SharedSecrets& read);

    // Copies the library file `from` to `to`, which has none yet, with its secrets. Returns
    // sentences for the person about secrets the secret store refused. Asks the secret store, which
    // may keep its caller waiting: any thread may call it.
    static std::vector<std::string> adopt(const std::filesystem::path& from, const std::filesystem::path& to,
                                          tarvik::SecretStore& secrets);

    // Called on the main queue with a sentence for the person when a write fails (the file keeps
    // its last saved state and the next save writes again) or the secret store refuses a secret,
    // and with nothing when a write works again after a failed one. Set it before the first save.
    std::function<void(std::optional<std::string> problem)> onProblem;

private:
    void write(const std::filesystem::path& file, const TarvikMacLibrary& library);
    void schedule(std::shared_ptr<const TarvikMacLibrary> library, bool promptly);
    void report(std::optional<std::string> problem);
    void storeSecret(std::size_t index, const std::optional<std::string>& value);
    // Gives `value` to the secret store as the item `index` of `file`; a refusal is returned as the
    // sentence for the person.
    static std::optional<std::string> keepSecret(tarvik::SecretStore& secrets, const std::filesystem::path& file,
                                                 std::size_t index, const std::optional<std::string>& value);
    // The library as the file is to hold it.
    std::shared_ptr<const TarvikMacLibrary> forFile(const TarvikMacLibrary& library) const;

    std::shared_ptr<tarvik::SecretStore> m_secrets;
    // The thread the secrets are written on, when the store has one of its own.
    std::unique_ptr<TarvikOrbKeychainWrites> m_ownWrites;
    TarvikOrbKeychainWrites& m_writes;
    std::function<void(std::function<void()>)> m_post;
    // Lets work handed back to the main queue see whether the store is still there.
    std::shared_ptr<TarvikMacLibraryStore*> m_self = std::make_shared<TarvikMacLibraryStore*>(this);
    const std::chrono::milliseconds m_delay;
    std::filesystem::path m_file;
    // The secrets of the current file, as last stored: the file never holds them.
    std::array<std::optional<std::string>, 2> m_secretState;
    // What the current file holds or is about to: the last library queued. None right after
    // opening, when the file holds what `open` gave.
    std::shared_ptr<const TarvikMacLibrary> m_latest;

    tarvik::BackgroundSaver& m_saver;
    // Shared with the saver's worker.
    std::mutex m_mutex;
    // Files that did not read whole: kept aside before anything is written over them.
    std::set<std::filesystem::path> m_keepAside;
    // The secrets to blank in a copy kept aside.
    std::array<std::optional<std::string>, 2> m_secretsToScrub;
    // The worker's: the file and the hash of the bytes it holds, when known.
    std::optional<std::pair<std::filesystem::path, std::uint64_t>> m_onDisk;
};
