#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The file under a per-account skill store: which file an account has, the one-time hand-over of
// the shared file of older versions, and reading and writing without losing what could not be read.
class TarvikOrbSkillFile {
public:
    // `base` names the account files ("skills" gives "skills-<hash>.json" and "skills-guest.json");
    // the shared file of older versions is "<base>.json" in the application folder.
    TarvikOrbSkillFile(std::filesystem::path url, std::string_view base);

    // The application's folder, created when missing.
    static std::filesystem::path folder();
    static std::filesystem::path url(std::string_view base, std::optional<std::string_view> account);

    const std::filesystem::path& current() const { return m_url; }

    // Makes the account's file the current one; false when nothing changed (a store on a scratch
    // folder, or the account's file already current). The shared file of older versions becomes
    // the file of the first signed-in account that has none; the guest file never receives it.
    bool use(std::string_view account);

    // The document in the current file; nothing when the file is missing or does not read as JSON
    // that `accept` takes. A file that is there but unusable is kept aside before the next write.
    std::optional<tarvik::json::Value> read(bool (*accept)(const tarvik::json::Value&));
    // Call when the document read but its content could not be used.
    void keepAsideBeforeWriting() { m_mustKeepAside = true; }
    // Writes atomically; a failure is left silent, the copy in memory stays what counts.
    void write(const tarvik::json::Value& document);

private:
    std::filesystem::path m_url;
    std::string m_base;
    bool m_mustKeepAside = false;
};
