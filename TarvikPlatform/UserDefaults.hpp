#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// Small persistent settings by key, in suites: each suite is one JSON object in
// "<suite>.json" under folders::userDefaults(), rewritten atomically on every change. Every handle
// on one suite in this process is the same object, so no handle overwrites another's changes.
// A file that does not read as a JSON object reads as empty and is kept aside (keepAside) before
// the first save over it. Readers convert as the platform's defaults do: absent or unfitting
// values read as false, 0 or nullopt.
class UserDefaults : public std::enable_shared_from_this<UserDefaults> {
public:
    static constexpr std::string_view standardSuiteName = "ViruviRedaro";

    // The application's own suite.
    static std::shared_ptr<UserDefaults> standard();
    // A named suite (an app group's "group.…" for instance). The name must be a plain file name;
    // anything else throws std::invalid_argument.
    static std::shared_ptr<UserDefaults> suite(std::string_view name);

    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::filesystem::path& file() const { return m_file; }

    bool contains(std::string_view key) const;
    // true for true, a non-zero number, or the text "true", "yes" (any case) or a non-zero integer.
    bool boolean(std::string_view key) const;
    // Numbers truncated toward zero, true as 1, texts holding a number.
    std::int64_t integer(std::string_view key) const;
    double doubleValue(std::string_view key) const;
    // Texts, and numbers as their text.
    std::optional<std::string> string(std::string_view key) const;
    // Only an array of texts.
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
    // The stored JSON as it is.
    std::optional<json::Value> value(std::string_view key) const;
    // Hands the stored JSON to `read` where it lies, for a large value a copy of which would cost
    // more than reading it; false, without calling `read`, when the key has no value. The suite is
    // locked meanwhile: `read` must not use it.
    bool readValue(std::string_view key, const std::function<void(const json::Value&)>& read) const;

    // Each change is saved before it returns; a failed save throws FileError and changes nothing.
    void setBool(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    // Throws std::invalid_argument for infinities and NaN, which JSON cannot hold.
    void setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string_view value);
    void setStringArray(std::string_view key, const std::vector<std::string>& value);
    // A value handed over (moved in) is kept without being copied.
    void setValue(std::string_view key, json::Value value);
    void remove(std::string_view key);
    // For a value that changes often on the window's thread: read back at once, and written with
    // the suite by the background saver. A failed write is kept in memory and tried again by the
    // next change.
    void setValueInBackground(std::string_view key, const json::Value& value);
    // Makes a value from what it owns and only reads; may run on any thread, twice at once.
    using MakeValue = std::function<json::Value()>;
    // For a value that is costly to make and changes often on the window's thread: `make` runs on
    // the background saver's thread when the suite is written, or at the first read of the key
    // before that. A later value of the key replaces a `make` that has not run yet, which then
    // never runs.
    void setValueMadeInBackground(std::string_view key, MakeValue make);

private:
    // A value of a key not made yet, with the number of its change.
    struct Unmade {
        std::uint64_t change = 0;
        std::shared_ptr<const MakeValue> make;
    };
    explicit UserDefaults(std::filesystem::path file);
    // Takes the value over; none removes the key.
    void store(std::string_view key, json::Value* value);
    // Every value but that of `leftOut`, the unmade ones made (outside m_mutex) and kept.
    json::Value snapshot(std::optional<std::string_view> leftOut = std::nullopt);
    // Makes the key's value now if it is unmade; called with m_mutex held.
    void makeNow(const std::string& key) const;
    // Queues a write of the suite with the background saver.
    void writeInBackground();
    // Writes `values` as the suite's file; called with m_writeMutex held.
    void write(const json::Value& values);

    const std::filesystem::path m_file;
    // Guards the values in memory.
    mutable std::mutex m_mutex;
    // One write of the file at a time, in the order the values changed.
    std::mutex m_writeMutex;
    std::unique_ptr<json::Value> m_values;
    // Keys whose value is still to be made; such a key's entry in m_values is stale. Guarded by
    // m_mutex.
    mutable std::map<std::string, Unmade, std::less<>> m_unmade;
    // Counts the values set to be made, so that a made value is kept only while it is the latest.
    // Guarded by m_mutex.
    std::uint64_t m_changes = 0;
    // Guarded by m_writeMutex.
    bool m_unreadable = false;
};

} // namespace tarvik
