#pragma once

#include "TarvikMacApp/Library/StoreWriter.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikViews/Observation.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The file behind one per-account store of the application ("<base>-<hash>.json", or
// "<base>-guest.json" while nobody is signed in, in the application's folder): which file belongs
// to which account, the hand-over of the shared "<base>.json" of older versions, and saving
// without losing what could not be read. Writes go through the background saver; a file that
// failed to read, whole or in part, is kept aside before the first write over it. Lives on the
// main thread with its store.
class TarvikMacAccountStoreFile {
public:
    TarvikMacAccountStoreFile(std::string_view base, std::filesystem::path url);

    // The application's folder, created when missing.
    static std::filesystem::path folder();
    // The file of an account; the guest file when the account is absent or empty.
    static std::filesystem::path url(std::string_view base, std::optional<std::string_view> account);

    // Observed: a view that shows where the store lives follows a switch.
    const std::filesystem::path& current() const { return m_url.get(); }
    const std::filesystem::path& peek() const { return m_url.peek(); }

    // Moves to the file of `account` (empty: nobody signed in). The first signed-in account without
    // a file of its own takes over the older shared file. Returns false, changing nothing, when the
    // file stays the same or the store runs on a scratch folder, which never switches.
    bool use(std::string_view account);

    // The document in the current file; nothing when the file is missing, or when it does not read
    // as JSON that `accept` takes, which marks it to be kept aside before the next write.
    std::optional<tarvik::json::Value> read(bool (*accept)(const tarvik::json::Value&));
    // Marks the file to be kept aside before the next write: it read, but its content was not usable.
    void keepAsideBeforeWriting() { m_writer.keepAside(m_url.peek(), true); }

    // Reads the current file as a JSON array and hands each element to `take`, which throws
    // json::DecodeError (or returns false) for an element it cannot keep. A missing file reads as
    // empty; an unreadable file, one that is not an array and an element not kept all mark the
    // file to be kept aside before the next write.
    void readEntries(const std::function<bool(const tarvik::json::Value&, const tarvik::json::Path&)>& take);

    // Queues the document to be written whole and atomically, keeping an unread file aside first.
    // When either fails the file is as it was, and `reported` hears why on the main thread; it
    // hears nothing once a write works again.
    void write(std::string contents, TarvikMacStoreWriter::Reported reported);
    // Queues the document as `write` does and keeps `saveProblem` saying what became of it: "<what>
    // could not be saved to <file>: <why>" after a failed write, none after one that worked.
    void write(std::string contents, const std::string& what);
    // A sentence for the person about the last failed write, or one the store gave itself; observed.
    const std::optional<std::string>& saveProblem() const { return m_saveProblem.get(); }
    void setSaveProblem(std::optional<std::string> problem) { m_saveProblem = std::move(problem); }

    // Where an unreadable or partly read file was kept aside, once that happened.
    const std::optional<std::filesystem::path>& keptAside() const { return m_writer.keptAside(); }

private:
    std::string m_base;
    tarvik::views::Tracked<std::filesystem::path> m_url;
    // Outlives the writer, which waits for its queued writes as it goes.
    tarvik::views::Tracked<std::optional<std::string>> m_saveProblem;
    TarvikMacStoreWriter m_writer;
};
