#include "TarvikEngine/Files.hpp"

#include "TarvikEngine/FileError.hpp"
#include "TarvikEngine/Workspace.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Beneath.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/SharedWork.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Trash.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t searchFileLimit = 4000;
// At most this many threads read and search files at once, and each takes at least 64 files.
constexpr std::size_t searchThreadLimit = 8;
constexpr std::int64_t hitCharacters = 400;
constexpr std::chrono::milliseconds regexTimeLimit{1000};
constexpr const char* patternTooSlow = "pattern too slow";

using tarvik::text::isValidUtf8;

using tarvik::UniqueFd;

// Every operation works relative to the opened root folder and opens what it touches beneath it,
// so a folder swapped for a link after the path was resolved cannot lead it outside.
UniqueFd openRoot(const TarvikWorkspace& workspace)
{
    return tarvik::openFolder(workspace.root());
}

// A resolved location as a path below the root; empty for the root itself.
fs::path beneathRoot(const fs::path& location, const TarvikWorkspace& workspace)
{
    fs::path relative = location.lexically_relative(workspace.root());
    return relative == "." ? fs::path() : relative;
}

// A failure to open a resolved path: it vanished, or something put in its place since the path
// was resolved leads out of the project.
bool leadsOutside(int error)
{
    return error == EXDEV || error == ELOOP;
}

// A file that could not be opened, examined or read for a reason of the system's (no descriptor
// left, an I/O error) says so with its cause, instead of passing for a file that is no text.
[[noreturn]] void throwReadFailure(int error, const std::string& path)
{
    throw std::system_error(error, std::generic_category(), "Could not read " + path);
}

// The literal search finds the query first and only then works out the line around it, so it
// needs to recognise line breaks at a byte offset instead of splitting the whole file.
using tarvik::text::lineBreakLength;

// The length of the line break at `at`, 0 when none starts there; most bytes are ruled out at once.
inline std::size_t breakLengthAt(std::string_view text, std::size_t at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    const bool mayStartBreak = (byte >= 0x0A && byte <= 0x0D) || byte == 0xC2 || byte == 0xE2;
    return mayStartBreak ? lineBreakLength(text, at) : 0;
}

// Sixteen bytes of text, compared all at once.
using ByteChunk = unsigned char __attribute__((vector_size(16)));

// Which bytes of a 16-byte chunk are one-byte line breaks (0xFF each in the two halves, 0 for
// the others), and whether the chunk holds a byte that may start a longer one (U+0085, U+2028,
// U+2029).
struct ChunkBreaks {
    std::uint64_t low = 0, high = 0;
    bool mayHoldLongBreak = false;

    bool holdsNoBreak() const { return (low | high) == 0 && !mayHoldLongBreak; }
};

inline ChunkBreaks breaksInChunk(const char* bytes)
{
    ByteChunk chunk;
    std::memcpy(&chunk, bytes, sizeof chunk);
    const auto single = reinterpret_cast<ByteChunk>(chunk - 0x0A < 4);
    const auto lead = reinterpret_cast<ByteChunk>((chunk == 0xC2) | (chunk == 0xE2));
    std::uint64_t singles[2], leads[2];
    std::memcpy(singles, &single, sizeof singles);
    std::memcpy(leads, &lead, sizeof leads);
    return {singles[0], singles[1], (leads[0] | leads[1]) != 0};
}

// The offset of the next line break at or after `from`, or the text's size. Lines are short and
// matches many in a common-word search, so the bytes between are passed a chunk at a time.
std::size_t nextBreak(std::string_view text, std::size_t from)
{
    constexpr std::size_t chunkSize = sizeof(ByteChunk);
    std::size_t at = from;
    while (at < text.size()) {
        if (at + chunkSize <= text.size() && breaksInChunk(text.data() + at).holdsNoBreak()) {
            at += chunkSize;
            continue;
        }
        for (const std::size_t end = std::min(at + chunkSize, text.size()); at < end; ++at) {
            if (breakLengthAt(text, at) > 0)
                return at;
        }
    }
    return text.size();
}

bool containsBreak(std::string_view text)
{
    return nextBreak(text, 0) != text.size();
}

// Where `query` (of two bytes or more) first occurs in `text` at or after `from`, or npos. The
// query's first and last bytes are compared with sixteen positions at once, and the whole query
// only where both fit.
std::size_t findLiteral(std::string_view text, std::string_view query, std::size_t from)
{
    constexpr std::size_t chunkSize = sizeof(ByteChunk);
    const std::size_t lastOffset = query.size() - 1;
    const ByteChunk first = ByteChunk{} + static_cast<unsigned char>(query.front());
    const ByteChunk last = ByteChunk{} + static_cast<unsigned char>(query.back());
    std::size_t at = from;
    for (; at + lastOffset + chunkSize <= text.size(); at += chunkSize) {
        ByteChunk starts, ends;
        std::memcpy(&starts, text.data() + at, chunkSize);
        std::memcpy(&ends, text.data() + at + lastOffset, chunkSize);
        const auto both = reinterpret_cast<ByteChunk>((starts == first) & (ends == last));
        std::uint64_t halves[2];
        std::memcpy(halves, &both, sizeof halves);
        if ((halves[0] | halves[1]) == 0)
            continue;
        for (std::size_t index = 0; index < chunkSize; ++index) {
            if (both[index] != 0 && text.compare(at + index + 1, lastOffset - 1, query.substr(1, lastOffset - 1)) == 0)
                return at + index;
        }
    }
    const std::size_t rest = text.substr(at).find(query);
    return rest == std::string_view::npos ? rest : at + rest;
}

// The line breaks that start in [from, to): how many, and where the line after the last of them
// starts (`from` when there is none). `to` must fall between two characters.
struct BreaksBefore {
    std::int64_t count = 0;
    std::size_t lineStart = 0;
};

BreaksBefore breaksBetween(std::string_view text, std::size_t from, std::size_t to)
{
    BreaksBefore breaks{0, from};
    // A chunk of one-byte breaks only, whose last break is the last one met so far.
    constexpr std::size_t none = std::string_view::npos;
    std::size_t lastChunk = none;
    std::size_t at = from;
    const auto passBytes = [&](std::size_t end) {
        while (at < end) {
            const std::size_t length = breakLengthAt(text, at);
            if (length == 0) {
                ++at;
                continue;
            }
            ++breaks.count;
            at += length;
            breaks.lineStart = at;
            lastChunk = none;
        }
    };
    constexpr std::size_t chunkSize = sizeof(ByteChunk);
    while (at + chunkSize <= to) {
        const ChunkBreaks chunk = breaksInChunk(text.data() + at);
        if (chunk.mayHoldLongBreak) {
            passBytes(at + chunkSize);
            continue;
        }
        if ((chunk.low | chunk.high) != 0) {
            // One bit of each break byte, summed into the top byte by the multiplication.
            constexpr std::uint64_t ones = 0x0101010101010101;
            breaks.count += static_cast<std::int64_t>((((chunk.low & ones) + (chunk.high & ones)) * ones) >> 56);
            lastChunk = at;
        }
        at += chunkSize;
    }
    passBytes(to);
    if (lastChunk != none) {
        std::size_t last = lastChunk + chunkSize - 1;
        while (static_cast<unsigned char>(text[last]) - 0x0Au >= 4)
            --last;
        breaks.lineStart = last + 1;
    }
    return breaks;
}

// A line of one file that matched, as a piece of the file's text cut to the characters a hit keeps.
struct FoundLine {
    std::int64_t number = 0;
    std::size_t start = 0, length = 0;
};

FoundLine foundLine(std::string_view text, std::int64_t number, std::size_t start, std::size_t end)
{
    std::size_t length = end - start;
    // Every character takes at least one byte, so a line no longer in bytes is kept whole.
    if (length > static_cast<std::size_t>(hitCharacters))
        length = tarvik::text::prefix(text.substr(start, length), hitCharacters).size();
    return {number, start, length};
}

// Collects the lines that hold `query` literally, finding the text first and working out line
// numbers only up to each match, so a file without the text costs one fast scan.
void searchLiteral(std::string_view text, std::string_view query, std::size_t wanted, std::vector<FoundLine>& found)
{
    std::int64_t line = 1;
    // Always the start of line `line`.
    std::size_t from = 0;
    bool checked = false;
    while (found.size() < wanted) {
        const std::size_t at = query.size() < 2 ? text.find(query, from) : findLiteral(text, query, from);
        if (at == std::string_view::npos)
            return;
        if (!checked) {
            if (!isValidUtf8(text))
                return;
            checked = true;
        }
        const BreaksBefore before = breaksBetween(text, from, at);
        line += before.count;
        // The query holds no break, so the first break after the match ends its line.
        const std::size_t lineEnd = nextBreak(text, at + query.size());
        found.push_back(foundLine(text, line, before.lineStart, lineEnd));
        if (lineEnd == text.size())
            return;
        from = lineEnd + lineBreakLength(text, lineEnd);
        ++line;
    }
}

void searchExpression(std::string_view text, const tarvik::text::Regex& expression, std::size_t wanted,
                      std::vector<FoundLine>& found)
{
    if (!isValidUtf8(text))
        return;
    std::int64_t number = 0;
    for (std::string_view line : tarvik::text::lines(text)) {
        ++number;
        if (found.size() >= wanted)
            return;
        bool matched = false;
        try {
            matched = expression.containsMatch(line);
        } catch (const tarvik::text::RegexError&) {
            // A pattern that backtracks without end would hold the agent up on every line.
            throw TarvikFileError::noMatch(patternTooSlow);
        }
        if (matched) {
            const auto start = static_cast<std::size_t>(line.data() - text.data());
            found.push_back(foundLine(text, number, start, start + line.size()));
        }
    }
}

// Adds the lines found in one file as hits that share one copy of its path and of those lines.
void addHits(const std::string& path, std::string_view text, const std::vector<FoundLine>& found,
             std::vector<TarvikSearchHit>& hits)
{
    if (found.empty())
        return;
    auto lines = std::make_shared<std::string>();
    std::size_t total = 0;
    for (const FoundLine& line : found)
        total += line.length;
    lines->reserve(total);
    for (const FoundLine& line : found)
        lines->append(text.substr(line.start, line.length));
    const std::shared_ptr<const std::string> shared = std::move(lines);
    const tarvik::SharedText sharedPath(path);
    hits.reserve(hits.size() + found.size());
    std::size_t offset = 0;
    for (const FoundLine& line : found) {
        hits.push_back({sharedPath, line.number, {shared, std::string_view(*shared).substr(offset, line.length)}});
        offset += line.length;
    }
}

struct ListedFile {
    std::string path;
    // A symbolic link may lead anywhere; everything else the walk met lies below the folder.
    bool isLink = false;
};

struct ListingCloser {
    void operator()(DIR* listing) const { ::closedir(listing); }
};
using Listing = std::unique_ptr<DIR, ListingCloser>;

Listing openListing(UniqueFd folder)
{
    Listing listing(folder ? ::fdopendir(folder.get()) : nullptr);
    if (listing)
        folder.release();
    return listing;
}

// The kind of one entry, without following it when it is a link.
unsigned char entryKind(const dirent& entry, int folderFd)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type;
    struct stat info {};
    if (::fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_REG; // a kind that cannot be read counts as a file
    if (S_ISDIR(info.st_mode))
        return DT_DIR;
    return S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
}

// A link is a file when it leads, without leaving the root, to a regular file; a link to a
// folder or to nothing is no file.
bool linksToFile(int rootFd, const std::string& path)
{
    UniqueFd target = tarvik::openBeneath(rootFd, path, O_PATH);
    struct stat info {};
    return target && ::fstat(target.get(), &info) == 0 && S_ISREG(info.st_mode);
}

// Walks the folder depth first in the order the folders list their entries, each folder opened
// from its parent's descriptor without following links.
std::vector<ListedFile> listFiles(std::string_view folder, const TarvikWorkspace& workspace, std::int64_t limit)
{
    const fs::path location = workspace.resolve(folder);
    std::vector<ListedFile> files;
    const UniqueFd root = openRoot(workspace);
    if (!root)
        return files;
    const std::string start = beneathRoot(location, workspace).native();

    struct Level {
        Listing listing;
        std::string prefix;
    };
    std::vector<Level> levels;
    if (Listing listing = openListing(tarvik::openBeneath(root.get(), start, O_RDONLY | O_DIRECTORY)))
        levels.push_back({std::move(listing), start.empty() ? std::string() : start + "/"});
    while (!levels.empty()) {
        Level& level = levels.back();
        const dirent* entry = ::readdir(level.listing.get());
        if (entry == nullptr) {
            levels.pop_back();
            continue;
        }
        const std::string_view name = entry->d_name;
        if (name.starts_with('.') || TarvikWorkspace::isExcluded(name))
            continue;
        if (static_cast<std::int64_t>(files.size()) >= limit)
            break;
        const int folderFd = ::dirfd(level.listing.get());
        std::string path = level.prefix;
        path += name;
        switch (entryKind(*entry, folderFd)) {
        case DT_DIR:
            if (Listing inner = openListing(
                    UniqueFd(::openat(folderFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))))
                levels.push_back({std::move(inner), path + "/"});
            break;
        case DT_LNK:
            if (linksToFile(root.get(), path))
                files.push_back({std::move(path), true});
            break;
        default: files.push_back({std::move(path), false});
        }
    }
    std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) { return a.path < b.path; });
    return files;
}

// Reads the listed files of one search, one after another. A file is opened by its name from its
// folder's descriptor, so the kernel looks up one name per file instead of its whole path from the
// root; the sorted list keeps a folder's files together, so each folder is mostly opened once.
class SearchReader {
public:
    explicit SearchReader(const TarvikWorkspace& workspace) : m_workspace(workspace), m_root(openRoot(workspace)) {}

    // The whole contents of a regular file, valid until the next read; nothing for anything else,
    // so that a pipe or a device can never hold the search up.
    std::optional<std::string_view> read(const ListedFile& file);

private:
    UniqueFd open(const ListedFile& file);

    const TarvikWorkspace& m_workspace;
    UniqueFd m_root;
    std::optional<std::string> m_folderPath;
    UniqueFd m_folder;
    std::string m_buffer;
};

UniqueFd SearchReader::open(const ListedFile& file)
{
    constexpr int flags = O_RDONLY | O_NONBLOCK;
    if (file.isLink) {
        // A link is resolved again, so that one into an excluded folder is skipped.
        try {
            return tarvik::openBeneath(m_root.get(), beneathRoot(m_workspace.resolve(file.path), m_workspace), flags);
        } catch (const TarvikFileError&) {
            return {};
        }
    }
    const std::size_t slash = file.path.rfind('/');
    const std::string_view folder = slash == std::string::npos ? std::string_view()
                                                               : std::string_view(file.path).substr(0, slash);
    if (m_folderPath != folder) {
        m_folderPath = std::string(folder);
        m_folder = tarvik::openBeneath(m_root.get(), folder, O_PATH | O_DIRECTORY);
    }
    if (!m_folder)
        return {};
    // The walk met a file here, never a link: one put in its place since is not followed.
    const char* name = file.path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    return UniqueFd(::openat(m_folder.get(), name, flags | O_NOFOLLOW | O_CLOEXEC));
}

std::optional<std::string_view> SearchReader::read(const ListedFile& file)
{
    const UniqueFd opened = open(file);
    struct stat info {};
    if (!opened || ::fstat(opened.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    try {
        return tarvik::readFileInto(opened.get(), static_cast<std::size_t>(info.st_size), m_buffer);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

} // namespace

namespace tarvik {

SharedText::SharedText(std::string text)
    : m_buffer(std::make_shared<const std::string>(std::move(text))), m_piece(*m_buffer)
{}

std::ostream& operator<<(std::ostream& stream, const SharedText& text)
{
    return stream << text.view();
}

} // namespace tarvik

TarvikFileReading TarvikFiles::read(std::string_view pathText, const TarvikWorkspace& workspace, std::int64_t from,
                                    std::int64_t limit)
{
    const std::string path(pathText);
    const fs::path location = workspace.resolve(path);
    const UniqueFd root = openRoot(workspace);
    const UniqueFd file = root
                              ? tarvik::openBeneath(root.get(), beneathRoot(location, workspace), O_RDONLY | O_NONBLOCK)
                              : UniqueFd();
    if (!file) {
        if (leadsOutside(errno))
            throw TarvikFileError::outsideProject(path);
        if (errno == ENOENT || errno == ENOTDIR)
            throw TarvikFileError::notFound(path);
        throwReadFailure(errno, path);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        throwReadFailure(errno, path);
    if (!S_ISREG(info.st_mode))
        throw TarvikFileError::notAFile(path);
    const std::int64_t bytes = info.st_size;
    if (bytes > TarvikWorkspace::readLimit && from < 2)
        throw TarvikFileError::tooLarge(path, bytes);

    const std::string contents = tarvik::readToEnd(file.get());
    if (!isValidUtf8(contents))
        throw TarvikFileError::notText(path);

    const std::vector<std::string_view> lines = tarvik::text::lines(contents);
    const auto total = static_cast<std::int64_t>(lines.size());
    const std::int64_t first = std::max<std::int64_t>(from, 1);
    if (total < first)
        throw TarvikFileError::noMatch("line " + std::to_string(first) + " is past the end of " + path);
    // Written so that no sum can overflow, whatever numbers an agent sends.
    const std::int64_t available = total - first + 1;
    const std::int64_t taken = std::clamp<std::int64_t>(limit, 0, available);
    const std::int64_t last = first + taken - 1;

    std::string text;
    for (std::int64_t number = first; number <= last; ++number) {
        if (number > first)
            text += '\n';
        text += std::to_string(number);
        text += '\t';
        text += lines[static_cast<std::size_t>(number - 1)];
    }
    return {workspace.relative(location), std::move(text), first, last, total};
}

std::vector<std::string> TarvikFiles::list(std::string_view folder, const TarvikWorkspace& workspace,
                                           std::int64_t limit)
{
    std::vector<std::string> paths;
    for (auto& file : listFiles(folder, workspace, limit))
        paths.push_back(std::move(file.path));
    return paths;
}

std::vector<TarvikSearchHit> TarvikFiles::search(std::string_view query, const TarvikWorkspace& workspace,
                                                 std::string_view under, bool regex, std::int64_t limit)
{
    std::optional<tarvik::text::Regex> expression;
    if (regex) {
        try {
            expression.emplace(query,
                               tarvik::text::RegexOptions{.caseInsensitive = false, .timeLimit = regexTimeLimit});
        } catch (const tarvik::text::RegexError&) {
            throw TarvikFileError::noMatch("invalid pattern");
        }
    }
    const std::vector<ListedFile> files = listFiles(under, workspace, searchFileLimit);
    // A line never holds a line break, so such a literal query can match nothing.
    if (limit <= 0 || (!regex && (!isValidUtf8(query) || containsBreak(query))))
        return {};
    const auto wanted = static_cast<std::size_t>(limit);
    // The files are shared out among a few threads, each taking the next file not yet taken, and
    // each file's hits kept apart: joined in the files' order they are what one thread reading
    // them in turn would find. Once the files done hold `limit` hits, no further file is taken;
    // every file before the last taken is done by then, so the first `limit` hits are all there.
    std::vector<std::vector<TarvikSearchHit>> hitsByFile(files.size());
    tarvik::SharedIndexes fileIndexes(files.size());
    std::atomic<std::size_t> hitsFound = 0;
    tarvik::onThreads(tarvik::threadsFor(files.size(), 64, searchThreadLimit), [&] {
        SearchReader reader(workspace);
        std::vector<FoundLine> found;
        std::optional<tarvik::text::Regex> ownExpression = expression;
        fileIndexes.drain([&](std::size_t index) {
            if (hitsFound.load() >= wanted) {
                fileIndexes.stop();
                return;
            }
            const std::optional<std::string_view> contents = reader.read(files[index]);
            if (!contents)
                return;
            found.clear();
            if (ownExpression)
                searchExpression(*contents, *ownExpression, wanted, found);
            else
                searchLiteral(*contents, query, wanted, found);
            addHits(files[index].path, *contents, found, hitsByFile[index]);
            hitsFound += found.size();
        });
    });
    fileIndexes.rethrowFailure();
    std::size_t total = 0;
    for (const std::vector<TarvikSearchHit>& fileHits : hitsByFile)
        total += fileHits.size();
    std::vector<TarvikSearchHit> hits;
    hits.reserve(std::min(total, wanted));
    for (std::vector<TarvikSearchHit>& fileHits : hitsByFile) {
        for (TarvikSearchHit& hit : fileHits) {
            if (hits.size() == wanted)
                return hits;
            hits.push_back(std::move(hit));
        }
    }
    return hits;
}

std::int64_t TarvikFiles::replace(std::string_view in, std::string_view find, std::string_view with,
                                  const TarvikWorkspace& workspace, bool all)
{
    const std::string path(in);
    const fs::path location = workspace.resolve(path);
    const fs::path relative = beneathRoot(location, workspace);
    const UniqueFd root = openRoot(workspace);
    const UniqueFd file = root ? tarvik::openBeneath(root.get(), relative, O_RDONLY | O_NONBLOCK) : UniqueFd();
    // A missing file, a folder or anything else that is no regular file is no text to change.
    if (!file) {
        if (errno == ENOENT || errno == ENOTDIR || leadsOutside(errno))
            throw TarvikFileError::notText(path);
        throwReadFailure(errno, path);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        throwReadFailure(errno, path);
    if (!S_ISREG(info.st_mode))
        throw TarvikFileError::notText(path);
    const std::string contents = tarvik::readToEnd(file.get());
    if (!isValidUtf8(contents))
        throw TarvikFileError::notText(path);

    std::vector<std::size_t> positions;
    if (!find.empty()) {
        for (std::size_t at = contents.find(find); at != std::string::npos; at = contents.find(find, at + find.size()))
            positions.push_back(at);
    }
    if (positions.empty())
        throw TarvikFileError::noMatch(std::string(find));
    const auto count = static_cast<std::int64_t>(positions.size());
    if (!all && count != 1)
        throw TarvikFileError::ambiguous(path, count);

    std::string replaced;
    replaced.reserve(contents.size() + positions.size() * with.size());
    std::size_t copied = 0;
    for (std::size_t at : positions) {
        replaced.append(contents, copied, at - copied);
        replaced.append(with);
        copied = at + find.size();
    }
    replaced.append(contents, copied);
    // An edited script stays executable, a private or shared file keeps exactly its mode.
    tarvik::AtomicWriteOptions options;
    options.permissions = fs::perms(info.st_mode & 07777);
    options.applyUmask = false;
    const UniqueFd folder = tarvik::openBeneath(root.get(), relative.parent_path(), O_RDONLY | O_DIRECTORY);
    if (!folder)
        throw tarvik::FileError("write", location, std::error_code(errno, std::generic_category()));
    tarvik::writeAtomicallyAt(folder.get(), relative.filename().native(), replaced, options, location);
    return count;
}

void TarvikFiles::create(std::string_view pathText, std::string_view contents, const TarvikWorkspace& in)
{
    const std::string path(pathText);
    const fs::path location = in.resolve(path);
    UniqueFd root = openRoot(in);
    if (!root) {
        fs::create_directories(in.root());
        root = openRoot(in);
        if (!root)
            throw fs::filesystem_error("cannot open the folder", in.root(),
                                       std::error_code(errno, std::generic_category()));
    }
    const fs::path relative = beneathRoot(location, in);
    if (relative.empty() || tarvik::openBeneath(root.get(), relative, O_PATH | O_NOFOLLOW))
        throw TarvikFileError::exists(path);
    const UniqueFd folder = tarvik::makeFoldersBeneath(root.get(), relative.parent_path());
    // A project file, made as any other tool makes one (the umask decides); never over something that
    // appeared at the path meanwhile.
    tarvik::writeAtomicallyAt(folder.get(), relative.filename().native(), contents,
                              {.permissions = fs::perms(0666), .replaceExisting = false}, location);
}

void TarvikFiles::remove(std::string_view pathText, const TarvikWorkspace& in)
{
    const std::string path(pathText);
    const fs::path location = in.resolve(path);
    if (location == in.root())
        throw TarvikFileError::outsideProject(path);
    const fs::path relative = beneathRoot(location, in);
    const UniqueFd root = openRoot(in);
    const UniqueFd folder = root ? tarvik::openBeneath(root.get(), relative.parent_path(), O_PATH | O_DIRECTORY)
                                 : UniqueFd();
    if (!folder && leadsOutside(errno))
        throw TarvikFileError::outsideProject(path);
    struct stat info {};
    if (!folder || ::fstatat(folder.get(), relative.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throw TarvikFileError::notFound(path);
    tarvik::moveToTrashAt(folder.get(), relative.filename().native(), location);
}
