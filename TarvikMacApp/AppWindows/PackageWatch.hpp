#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The briefs that made packages, kept by the builder under the digest of the package's bytes, so
// that whoever later meets those bytes (a window playing the package) can tell what was asked for.
// Kept in the application's own folder, never beside the package.
namespace TarvikPackageBriefs {

// A brief longer than this is kept cut; a file larger than this is not read.
inline constexpr std::size_t maximumBytes = 64 * 1024;

std::filesystem::path folder();
// Throws FileError when the brief cannot be written.
void keep(std::string_view packageBytes, std::string_view brief);
// The brief kept for exactly these bytes; none for bytes no build wrote.
std::optional<std::string> find(std::string_view packageBytes);
// The brief kept for what the package file holds now; none when it cannot be read.
std::optional<std::string> forPackage(const std::filesystem::path& package);
// Marks these bytes as a build answered from the backend's recordings. Throws FileError when the
// mark cannot be written.
void keepRecorded(std::string_view packageBytes);
// Whether these bytes, or what the package file holds now, were built from recordings.
bool wasRecorded(std::string_view packageBytes);
bool packageWasRecorded(const std::filesystem::path& package);

} // namespace TarvikPackageBriefs

// Follows one package file on disk: each time its bytes change (written over, replaced by a
// rename, edited) it reads the new document on a worker and hands it on the main thread, with the
// brief that made it when one was kept. Bytes equal to the last ones seen, and a file that is gone
// or unreadable for a moment, hand nothing; an unreadable document is reported once on stderr.
class TarvikPackageWatch {
public:
    struct Change {
        TarvikAppDocument document;
        std::optional<std::string> brief;
        bool recorded = false;
    };

    // The bytes the file holds now count as seen.
    TarvikPackageWatch(std::filesystem::path package, std::function<void(Change)> onChange);
    ~TarvikPackageWatch();
    TarvikPackageWatch(const TarvikPackageWatch&) = delete;
    TarvikPackageWatch& operator=(const TarvikPackageWatch&) = delete;

    const std::filesystem::path& package() const { return m_package; }

private:
    class Notifier;

    void check();

    std::filesystem::path m_package;
    std::function<void(Change)> m_onChange;
    std::string m_seenDigest;
    tarvik::WorkHandoff m_work;
    tarvik::Task m_reading;
    std::unique_ptr<Notifier> m_notifier;
};
