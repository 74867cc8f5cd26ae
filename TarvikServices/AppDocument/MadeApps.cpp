/*
 * Stores made apps on disk, one folder per app, and keeps older contents when an app is revised.
 * An app starts with keepNew, which claims a fresh folder and answers the package path; that path
 * is what later goes to revise, which copies the old bytes into a numbered file before writing the
 * new ones. No state is held in memory: free names and the next version number are found from the
 * file system at each call.
 */
#include "TarvikServices/AppDocument/MadeApps.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikServices/AppDocument/AppPackage.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

namespace {

constexpr std::string_view versionsFolder = "Versions";

// The number a kept version's file name holds, none for any other file.
std::optional<int> versionNumber(const std::filesystem::path& file)
{
    if (file.extension() != "." + std::string(TarvikAppPackage::ext))
        return std::nullopt;
    const std::string stem = file.stem().string();
    int number = 0;
    const auto [end, failure] = std::from_chars(stem.data(), stem.data() + stem.size(), number);
    // The whole stem must be a number from 1 up that fits an int: "3" gives 3, while "3a" stops
    // early, "0" is too small and "99999999999" overflows, so all three give none.
    if (failure != std::errc() || end != stem.data() + stem.size() || number < 1)
        return std::nullopt;
    return number;
}

} // namespace

std::filesystem::path TarvikMadeApps::folder()
{
    return tarvik::folders::appFolder() / "Apps";
}

std::filesystem::path TarvikMadeApps::keepNew(const TarvikAppDocument& document, std::string_view bytes)
{
    const std::string fileName = TarvikAppPackage::fileName(document);
    const std::string name = std::filesystem::path(fileName).stem().string();
    std::error_code failure;
    tarvik::folders::createPrivately(folder(), failure);
    if (failure)
        throw std::filesystem::filesystem_error("cannot make the folder of made apps", folder(), failure);
    // Made, not merely found: a folder that is there already belongs to another app.
    for (int number = 1;; ++number) {
        // The first try has no number, so a document named Notes goes to "Notes", then "Notes 2",
        // then "Notes 3".
        const std::filesystem::path package = folder() / (number == 1 ? name : name + " " + std::to_string(number));
        if (::mkdir(package.c_str(), 0700) == 0) {
            tarvik::writeAtomically(package / fileName, bytes);
            return package / fileName;
        }
        if (errno != EEXIST)
            throw std::filesystem::filesystem_error("cannot make the app's folder", package,
                                                    std::error_code(errno, std::generic_category()));
    }
}

bool TarvikMadeApps::isKept(const std::filesystem::path& package)
{
    std::error_code failure;
    const auto where = std::filesystem::weakly_canonical(std::filesystem::absolute(package), failure);
    const auto apps = std::filesystem::weakly_canonical(folder(), failure);
    // The file must lie exactly two levels below the apps folder: "Apps/Notes/Notes.tarvikapp"
    // matches, but "Apps/Notes/Versions/1.tarvikapp" does not. Links and ".." are resolved first,
    // and the file need not exist.
    return !failure && where.parent_path().parent_path() == apps &&
           where.extension() == "." + std::string(TarvikAppPackage::ext);
}

std::optional<std::filesystem::path> TarvikMadeApps::revise(const std::filesystem::path& package,
                                                            std::string_view bytes)
{
    std::optional<std::filesystem::path> kept;
    if (const auto before = tarvik::readFileIfPresent(package)) {
        const std::filesystem::path versions = package.parent_path() / versionsFolder;
        std::filesystem::create_directories(versions);
        // Counts on from the highest number, not from how many files there are: with 1 and 3
        // present the next is 4, and an empty folder starts at 1.
        int last = 0;
        for (const auto& entry : std::filesystem::directory_iterator(versions))
            last = std::max(last, versionNumber(entry.path()).value_or(0));
        kept = versions / (std::to_string(last + 1) + "." + std::string(TarvikAppPackage::ext));
        tarvik::writeAtomically(*kept, *before, {.replaceExisting = false});
    }
    // Comes last, so if keeping the old contents throws, the package is still as it was.
    tarvik::writeAtomically(package, bytes);
    return kept;
}
