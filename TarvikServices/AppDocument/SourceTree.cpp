/*
 * Arranges a flat list of project files into a folder tree for display, and separately exports the
 * same kind of list to disk. The tree is built by recursion over path pieces, with folders sorted
 * by bytes and files by a locale-aware collator. An export first checks the whole list, then
 * creates a fresh folder, writes each file relative to open folder descriptors, and adds the
 * encoded document last. The check has to come first, since the writing code relies on paths it
 * has accepted.
 */
#include "TarvikServices/AppDocument/SourceTree.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Beneath.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/SafeName.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/AppDocument/DocumentHasher.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <ranges>
#include <sys/stat.h>

namespace fs = std::filesystem;

// Keeps the ICU type out of the header. An empty pointer means that no collator could be set up,
// and the order falls back to comparing bytes.
struct TarvikFileNameOrder::Collator {
    std::unique_ptr<icu::Collator> collator;
};

TarvikFileNameOrder::TarvikFileNameOrder() : m_collator(std::make_unique<Collator>())
{
    // The POSIX locale (no language set) would order by code point; the root collation is the
    // language-neutral order a person expects there.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX")
        locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    // Leaving early is not an error for the caller: the pointer stays empty and names are still
    // ordered, by bytes.
    if (U_FAILURE(status) || !collator)
        return;
    // Secondary strength tells accents apart but not letter case; numbers compare by value.
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    // The collator is kept only once fully configured; a failed attribute also leads to the byte
    // order.
    if (U_SUCCESS(status))
        m_collator->collator = std::move(collator);
}

// Defined here because unique_ptr can only destroy Collator where that type is complete.
TarvikFileNameOrder::~TarvikFileNameOrder() = default;

bool TarvikFileNameOrder::operator()(std::string_view left, std::string_view right) const
{
    if (!m_collator->collator)
        return left < right;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = m_collator->collator->compareUTF8(
        icu::StringPiece(left.data(), static_cast<int32_t>(left.size())),
        icu::StringPiece(right.data(), static_cast<int32_t>(right.size())), status);
    // Only "less" counts, so names the collator finds equal come before each other in neither
    // direction, as sorting requires. If one comparison fails, that pair is compared by bytes.
    return U_SUCCESS(status) ? result == UCOL_LESS : left < right;
}

namespace {

// The last non-empty piece of a path; the whole path when it has none.
std::string_view lastPiece(std::string_view path)
{
    // Trailing slashes are skipped before the piece is measured. In "src/App.swift/" the last
    // other character is at 12 and the slash before the piece at 3, so nine characters from 4 are
    // returned: "App.swift". The result is a view into the path.
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos)
        return path;
    const std::size_t slash = path.rfind('/', end);
    return path.substr(slash == std::string_view::npos ? 0 : slash + 1,
                       end - (slash == std::string_view::npos ? 0 : slash + 1) + 1);
}

// Builds the nodes directly under prefix, which is empty or ends with "/". Files are passed as
// pointers, so going down a level copies no contents; the pointed-to files must live until the
// call returns.
std::vector<TarvikSourceTreeNode> buildLevel(const std::vector<const TarvikSourceFile*>& files,
                                             const std::string& prefix, const TarvikFileNameOrder& order)
{
    std::vector<std::string> folderNames;
    std::map<std::string, std::vector<const TarvikSourceFile*>, std::less<>> groups;
    std::vector<const TarvikSourceFile*> here;
    for (const TarvikSourceFile* file : files) {
        // The minimum keeps substr from throwing when a path is shorter than the prefix.
        const std::string_view rest = std::string_view(file->path).substr(std::min(prefix.size(), file->path.size()));
        // Split once at the first "/" between non-empty pieces.
        std::size_t start = rest.find_first_not_of('/');
        const std::size_t slash = start == std::string_view::npos ? std::string_view::npos : rest.find('/', start);
        // A file belongs to a subfolder only if something other than slashes follows the first
        // piece: "src/App.swift" goes into "src", while "src/" is listed as a file at this level.
        const bool below = slash != std::string_view::npos &&
                           rest.find_first_not_of('/', slash) != std::string_view::npos;
        if (!below) {
            here.push_back(file);
            continue;
        }
        const std::string_view name = rest.substr(start, slash - start);
        // Looks up by view, so a string is made only for a folder name seen for the first time.
        auto entry = groups.find(name);
        if (entry == groups.end()) {
            entry = groups.emplace(std::string(name), std::vector<const TarvikSourceFile*>{}).first;
            folderNames.push_back(entry->first);
        }
        entry->second.push_back(file);
    }
    std::ranges::sort(folderNames);

    std::vector<TarvikSourceTreeNode> level;
    level.reserve(folderNames.size() + here.size());
    for (const std::string& folder : folderNames) {
        std::string name = folder;
        std::string path = prefix + folder + "/";
        const auto& group = groups.find(folder)->second;
        std::vector<TarvikSourceTreeNode> children = buildLevel(group, path, order);
        // A folder whose only child is a folder takes over that child's name, path and children:
        // "src" over "main" over "java" shows as "src/main/java". A lone file stops the joining.
        // The child is moved out first because assigning to children destroys the vector that
        // holds it.
        while (children.size() == 1 && children.front().isFolder()) {
            TarvikSourceTreeNode only = std::move(children.front());
            name += "/" + only.name;
            path = std::move(only.path);
            children = std::move(only.children);
        }
        TarvikSourceTreeNode& node = level.emplace_back();
        // Must be set before path is moved away below. The "dir:" and "file:" prefixes keep a
        // folder's id apart from a file's.
        node.id = "dir:" + path;
        node.name = std::move(name);
        node.path = std::move(path);
        node.children = std::move(children);
    }
    std::vector<std::pair<std::string_view, const TarvikSourceFile*>> named;
    named.reserve(here.size());
    for (const TarvikSourceFile* file : here)
        named.emplace_back(lastPiece(file->path), file);
    // The sort is stable because the collator ignores letter case: "Readme.md" and "README.md" tie
    // and keep the order of the input. Names are cut out beforehand so that comparisons don't
    // search the paths again.
    std::ranges::stable_sort(named,
                             [&order](const auto& left, const auto& right) { return order(left.first, right.first); });
    for (const auto& [name, file] : named) {
        TarvikSourceTreeNode& node = level.emplace_back();
        node.id.reserve(5 + file->path.size());
        node.id.append("file:").append(file->path);
        node.name = name;
        node.path = file->path;
        // Copies the file with its contents, so the finished tree does not depend on the list it
        // was built from.
        node.file = *file;
    }
    return level;
}

} // namespace

std::vector<TarvikSourceTreeNode> TarvikSourceTreeNode::build(const std::vector<TarvikSourceFile>& files)
{
    std::vector<const TarvikSourceFile*> all;
    all.reserve(files.size());
    for (const TarvikSourceFile& file : files)
        all.push_back(&file);
    // The collator is made once per thread: trees are built again whenever their view is.
    static thread_local const TarvikFileNameOrder order;
    return buildLevel(all, "", order);
}

// Covers the same members that equality compares, so equal nodes hash alike. Children are hashed
// by recursion, as deep as the tree goes.
std::size_t std::hash<TarvikSourceTreeNode>::operator()(const TarvikSourceTreeNode& node) const
{
    TarvikDocumentHasher hasher;
    hasher.addText(node.id);
    hasher.addText(node.name);
    hasher.addText(node.path);
    hasher.addOptional(node.file, [&](const TarvikSourceFile& file) {
        hasher.addText(file.path);
        hasher.addText(file.contents);
    });
    hasher.addIndex(node.children.size());
    for (const TarvikSourceTreeNode& child : node.children)
        hasher.addIndex((*this)(child));
    return hasher.finish();
}

namespace {

// The path as the sentence shows it: every character that would not show as itself, line breaks
// and tabs too, written out.
std::string refused(std::string_view key, const std::string& path)
{
    // Invalid UTF-8 is replaced first. Going byte by byte is fine after that, since line break and
    // tab bytes never occur inside a longer UTF-8 character.
    std::string shown;
    for (const char c : tarvik::text::replacingInvalidUtf8(path))
        shown += c == '\n' ? std::string("<U+000A>") : c == '\t' ? std::string("<U+0009>") : std::string(1, c);
    return TarvikL10n::s(key, {tarvik::text::showingHiddenCharacters(shown)});
}

} // namespace

// Stops at the first problem, so the sentence names one file even when several would be refused.
// The limits are inclusive: exactly 2000 files pass.
std::optional<std::string> TarvikSourceExport::refusal(const std::vector<TarvikSourceFile>& files)
{
    if (files.size() > maximumFiles)
        return TarvikL10n::s("export.refused.count", {static_cast<long long>(maximumFiles)});
    std::size_t bytes = 0;
    for (const TarvikSourceFile& file : files) {
        const std::string_view path = file.path;
        // Must come before the test of the first character, as front() needs a non-empty path.
        if (path.empty())
            return TarvikL10n::s("export.refused.empty");
        // Counts bytes, not characters. The shown part is cut after 80 bytes; if that splits a
        // character, refused replaces the broken remainder.
        if (path.size() > maximumPathBytes)
            return refused("export.refused.long", std::string(path.substr(0, 80)) + "…");
        if (path.front() == '/')
            return refused("export.refused.absolute", file.path);
        // Taking the byte as unsigned matters: as a signed char, bytes of non-ASCII letters would
        // be negative and count as below 0x20.
        if (std::ranges::any_of(path, [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
            return refused("export.refused.control", file.path);
        if (path.find('\\') != std::string_view::npos)
            return refused("export.refused.backslash", file.path);
        std::size_t pieces = 0;
        std::size_t start = 0;
        // The "<=" lets a trailing slash produce a last, empty piece: for "a/" the second round
        // starts at 2, the path's size, and is refused. Without a further slash the minimum gives
        // the path's size, and the next start ends the loop.
        while (start <= path.size()) {
            const std::size_t slash = std::min(path.find('/', start), path.size());
            const std::string_view piece = path.substr(start, slash - start);
            if (piece == "." || piece == "..")
                return refused("export.refused.dots", file.path);
            // An empty piece (a doubled or trailing "/") names no file or folder.
            if (piece.empty())
                return refused("export.refused.emptypiece", file.path);
            ++pieces;
            start = slash + 1;
        }
        // The last piece is the file, so the others are its folders: "a/b/c.txt" has three pieces
        // and a depth of 2. A non-empty path has at least one piece, so the subtraction can't
        // wrap.
        if (pieces - 1 > maximumDepth)
            return refused("export.refused.deep", file.path);
        bytes += file.contents.size();
        if (bytes > maximumBytes)
            return TarvikL10n::s("export.refused.size", {static_cast<long long>(maximumBytes / (1024 * 1024))});
    }
    return std::nullopt;
}

// Slashes become dashes before anything else, so "Notes/2" stays one name, "Notes-2", instead of
// turning into a folder and a file.
std::string TarvikSourceExport::appFolderName(std::string_view documentName)
{
    std::string name(documentName);
    std::ranges::replace(name, '/', '-');
    name = tarvik::text::trimmingWhitespaceAndNewlines(name);
    if (name.empty())
        return "App";
    name = tarvik::safeNameComponent(name);
    // Checks the result again after the conversion. "." and ".." are ruled out by name because
    // they would mean the export folder itself or its parent.
    if (!tarvik::isSafeNameComponent(name) || name == "." || name == "..")
        return "App";
    return name;
}

fs::path TarvikSourceExport::write(const TarvikAppDocument& document)
{
    // The temporary folder of a home of its own (TARVIK_HOME) is made on first use.
    const fs::path temporary = tarvik::folders::temporary();
    fs::create_directories(temporary);
    // Six characters can repeat between exports; the overload asks for another name when one is
    // taken.
    return write(document, temporary, [] { return "TarvikExport-" + tarvik::Uuid::random().string().substr(0, 6); });
}

fs::path TarvikSourceExport::write(const TarvikAppDocument& document, const fs::path& temporary,
                                   const std::function<std::string()>& nextName)
{
    // A document without sources counts as an empty project: it passes the check and still gets
    // its app folder and document file.
    static const std::vector<TarvikSourceFile> none;
    const std::vector<TarvikSourceFile>& files = document.sources ? *document.sources : none;
    // Thrown before the first folder is made, so a refused project leaves nothing on disk.
    if (const auto sentence = refusal(files))
        throw TarvikSourceExportError(*sentence);

    // A folder made here and now, private to the person: a name that anything (a link, an
    // earlier export) already holds is never reused.
    fs::path exportFolder;
    for (int attempt = 0;; ++attempt) {
        exportFolder = temporary / nextName();
        if (::mkdir(exportFolder.c_str(), 0700) == 0)
            break;
        // Only a taken name is worth another try, up to 16 attempts in all. Other failures, such
        // as a missing parent folder, are thrown at once.
        if (errno != EEXIST || attempt == 15)
            throw fs::filesystem_error("cannot create the export folder", exportFolder,
                                       std::error_code(errno, std::generic_category()));
    }
    // From here on, folders and files are made relative to open descriptors instead of looking up
    // the export folder's path again.
    const tarvik::UniqueFd exportFd = tarvik::openFolder(exportFolder);
    if (!exportFd)
        throw fs::filesystem_error("cannot open the export folder", exportFolder,
                                   std::error_code(errno, std::generic_category()));
    const std::string appName = appFolderName(document.name);
    const fs::path appFolder = exportFolder / appName;
    const tarvik::UniqueFd appFd = tarvik::makeFoldersBeneath(exportFd.get(), appName);

    tarvik::AtomicWriteOptions options;
    options.permissions = fs::perms(0666);
    // Folders are opened once each, however many files they hold.
    std::map<std::string, tarvik::UniqueFd, std::less<>> folders;
    for (const TarvikSourceFile& file : files) {
        const std::size_t slash = file.path.rfind('/');
        int folderFd = appFd.get();
        // A path without a slash goes straight into the app folder. The check has already turned
        // down trailing slashes, so the name after the last one is never empty.
        if (slash != std::string::npos) {
            const std::string folder = file.path.substr(0, slash);
            auto found = folders.find(folder);
            if (found == folders.end())
                found = folders.emplace(folder, tarvik::makeFoldersBeneath(appFd.get(), folder)).first;
            folderFd = found->second.get();
        }
        tarvik::writeAtomicallyAt(folderFd, file.path.substr(slash == std::string::npos ? 0 : slash + 1), file.contents,
                                  options, appFolder / file.path);
    }
    std::string encoded;
    // Only the encoding is inside the try. A failed write of the document below still reaches the
    // caller.
    try {
        encoded = document.encoded();
    } catch (const std::exception&) {
        // A document that does not encode leaves the project's files alone in the export.
        return appFolder;
    }
    tarvik::writeAtomicallyAt(appFd.get(), "tarvik.app.json", encoded, options, appFolder / "tarvik.app.json");
    return appFolder;
}
