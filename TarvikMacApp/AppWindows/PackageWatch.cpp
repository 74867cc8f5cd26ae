/*
 * Keeps small files named by the SHA-256 of a package's bytes, and follows a package on disk by
 * the same digest. A file or folder event starts the settle timer, whose timeout renews the watch
 * and calls `check`; that reads and decodes on a worker and returns a job that notes the new
 * digest and hands the change over. Because the names come from content alone, a package that is
 * moved keeps its brief and its mark, while one with a single byte changed has neither.
 */
#include "TarvikMacApp/AppWindows/PackageWatch.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/AppPackage.hpp"

#include <QFileSystemWatcher>
#include <QTimer>

#include <cstdio>

namespace {

// Writers replace a package in a few steps (a temporary file, a rename); one look after they
// settle sees the finished file once.
constexpr int settleMs = 150;

std::filesystem::path briefFile(std::string_view packageBytes)
{
    return TarvikPackageBriefs::folder() / (tarvik::sha256Hex(packageBytes) + ".brief");
}

// The same digest as the brief's name with another ending, so a package can have either file
// without the other.
std::filesystem::path recordedFile(std::string_view packageBytes)
{
    return TarvikPackageBriefs::folder() / (tarvik::sha256Hex(packageBytes) + ".recorded");
}

void createFolder()
{
    std::error_code failure;
    tarvik::folders::createPrivately(TarvikPackageBriefs::folder(), failure);
    if (failure)
        throw tarvik::FileError("create", TarvikPackageBriefs::folder(), failure);
}

// An absent file and one whose reading throws FileError both come out as none, so callers need a
// single test.
std::optional<std::string> bytesOf(const std::filesystem::path& package)
{
    try {
        return tarvik::readFileIfPresent(package, TarvikAppPackage::maximumFileSize);
    } catch (const tarvik::FileError&) {
        return std::nullopt;
    }
}

} // namespace

std::filesystem::path TarvikPackageBriefs::folder()
{
    return tarvik::folders::appFolder() / "Briefs";
}

void TarvikPackageBriefs::keep(std::string_view packageBytes, std::string_view brief)
{
    createFolder();
    tarvik::writeAtomically(briefFile(packageBytes), tarvik::text::replacingInvalidUtf8(brief.substr(0, maximumBytes)));
}

std::optional<std::string> TarvikPackageBriefs::find(std::string_view packageBytes)
{
    try {
        // A brief that cannot be read is reported and then treated as none, so the caller can go
        // on without it.
        if (auto brief = tarvik::readFileIfPresent(briefFile(packageBytes), maximumBytes))
            return tarvik::text::replacingInvalidUtf8(*brief);
    } catch (const tarvik::FileError& error) {
        std::fprintf(stderr, "The brief of a package cannot be read: %s\n", error.what());
    }
    return std::nullopt;
}

std::optional<std::string> TarvikPackageBriefs::forPackage(const std::filesystem::path& package)
{
    if (const auto bytes = bytesOf(package))
        return find(*bytes);
    return std::nullopt;
}

void TarvikPackageBriefs::keepRecorded(std::string_view packageBytes)
{
    createFolder();
    // The file stays empty because `wasRecorded` asks only whether it exists.
    tarvik::writeAtomically(recordedFile(packageBytes), "");
}

bool TarvikPackageBriefs::wasRecorded(std::string_view packageBytes)
{
    std::error_code failure;
    // With the error code given, a failed lookup answers false and does not throw, so a missing
    // folder reads as not recorded.
    return std::filesystem::is_regular_file(recordedFile(packageBytes), failure);
}

bool TarvikPackageBriefs::packageWasRecorded(const std::filesystem::path& package)
{
    const auto bytes = bytesOf(package);
    return bytes && wasRecorded(*bytes);
}

// Qt's file watcher on the package and on its folder (a rename over the package replaces the file
// the watch was on), and the timer that lets a burst of events settle into one look.
class TarvikPackageWatch::Notifier {
public:
    // A bare file name has an empty parent path, which stands for the current folder; the watcher
    // needs it spelled ".".
    Notifier(const std::filesystem::path& package, std::function<void()> changed)
        : m_file(QString::fromStdString(package.string())),
          m_folder(
              QString::fromStdString(package.parent_path().empty() ? std::string(".") : package.parent_path().string()))
    {
        m_settle.setSingleShot(true);
        m_settle.setInterval(settleMs);
        QObject::connect(&m_settle, &QTimer::timeout, [this, changed = std::move(changed)] {
            // The watch is renewed before the file is read, so a write that lands during the
            // reading raises another event.
            follow();
            changed();
        });
        // Starting a running timer starts it over: events at 0, 100 and 200 ms give one look at
        // 350 ms.
        const auto soon = [this] { m_settle.start(); };
        QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, soon);
        QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, soon);
        m_watcher.addPath(m_folder);
        // If the file does not exist yet, adding it fails without harm; the folder's events lead
        // back to `follow` once it appears.
        follow();
    }

private:
    // A file replaced by a rename drops out of the watch; the new one is taken up again.
    void follow()
    {
        if (!m_watcher.files().contains(m_file))
            m_watcher.addPath(m_file);
    }

    QString m_file;
    QString m_folder;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};

TarvikPackageWatch::TarvikPackageWatch(std::filesystem::path package, std::function<void(Change)> onChange)
    : m_package(std::move(package)), m_onChange(std::move(onChange)), m_work(tarvik::MainQueue::shared().poster())
{
    // When the file cannot be read now, the digest stays empty, and the first bytes that can be
    // read count as a change.
    if (const auto bytes = bytesOf(m_package))
        m_seenDigest = tarvik::sha256Hex(*bytes);
    m_notifier = std::make_unique<Notifier>(m_package, [this] { check(); });
}

// Members go in reverse order, so the notifier ends first and starts no further check while the
// rest is taken down.
TarvikPackageWatch::~TarvikPackageWatch() = default;

void TarvikPackageWatch::check()
{
    // Path and digest are copied into the work, so the worker reads no members; `this` is used
    // only by the jobs it returns.
    m_work.startIn(m_reading,
                   [this, package = m_package, seen = m_seenDigest](std::stop_token) -> tarvik::WorkHandoff::Job {
                       const auto bytes = bytesOf(package);
                       if (!bytes)
                           return {};
                       std::string digest = tarvik::sha256Hex(*bytes);
                       // A rewrite with the same bytes, or an event about another file in the
                       // folder, ends here.
                       if (digest == seen)
                           return {};
                       try {
                           // Document, brief and mark all come from the one reading in `bytes`, so
                           // they match each other even if the file changes again meanwhile.
                           Change change{TarvikAppPackage::read(*bytes), TarvikPackageBriefs::find(*bytes),
                                         TarvikPackageBriefs::wasRecorded(*bytes)};
                           return [this, digest = std::move(digest), change = std::move(change)]() mutable {
                               m_seenDigest = digest;
                               m_onChange(std::move(change));
                           };
                       } catch (const std::exception& error) {
                           // A document half edited by hand: said once, and taken up when the next save reads.
                           return [this, digest = std::move(digest), why = std::string(error.what()), package] {
                               // Noting the digest of bytes that do not decode makes later events
                               // on the same bytes end at the comparison above.
                               m_seenDigest = digest;
                               std::fprintf(stderr, "%s cannot be played as it is now: %s\n", package.string().c_str(),
                                            why.c_str());
                           };
                       }
                   });
}
