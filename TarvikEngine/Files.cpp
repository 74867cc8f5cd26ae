#include "TarvikEngine/Files.hpp"

#include "TarvikEngine/FileError.hpp"
#include "TarvikEngine/Workspace.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Trash.hpp"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t searchFileLimit = 4000;
constexpr std::int64_t hitCharacters = 400;
constexpr std::chrono::milliseconds regexTimeLimit{1000};
constexpr const char* patternTooSlow = "pattern too slow";

using tarvik::text::isValidUtf8;

// The whole contents of a regular file; nothing for anything else, so that a pipe or a device
// can never hold a read up.
std::optional<std::string> readRegularFile(const fs::path& location, bool followLink = true)
{
    int fd = ::open(location.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> contents;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string buffer;
        buffer.resize(static_cast<std::size_t>(info.st_size));
        std::size_t filled = 0;
        for (;;) {
            if (filled == buffer.size())
                buffer.resize(buffer.size() + 65536);
            ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (got == 0) {
                buffer.resize(filled);
                contents = std::move(buffer);
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    return contents;
}

// The literal search finds the query first and only then works out the line around it, so it
// needs to recognise line breaks at a byte offset instead of splitting the whole file.
// The length of the line break that starts at `at`, or 0. Breaks are U+000A to U+000D, U+0085,
// U+2028 and U+2029, each on its own.
inline std::size_t breakLength(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char first = byte(at);
    if (first >= 0x0A && first <= 0x0D)
        return 1;
    if (first == 0xC2)
        return at + 1 < text.size() && byte(at + 1) == 0x85 ? 2 : 0;
    if (first == 0xE2)
        return at + 2 < text.size() && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9) ? 3 : 0;
    return 0;
}

inline bool mayStartBreak(unsigned char byte)
{
    return (byte >= 0x0A && byte <= 0x0D) || byte == 0xC2 || byte == 0xE2;
}

// The offset of the next line break at or after `from`, or the text's size.
std::size_t nextBreak(std::string_view text, std::size_t from)
{
    for (std::size_t i = from; i < text.size(); ++i) {
        if (mayStartBreak(static_cast<unsigned char>(text[i])) && breakLength(text, i) > 0)
            return i;
    }
    return text.size();
}

bool containsBreak(std::string_view text)
{
    return nextBreak(text, 0) != text.size();
}

// Collects the lines that hold `query` literally, finding the text first and working out line
// numbers only up to each match, so a file without the text costs one fast scan.
void searchLiteral(std::string_view text, std::string_view query, const std::string& path, std::int64_t limit,
                   std::vector<TarvikSearchHit>& hits)
{
    std::int64_t line = 1;
    std::size_t lineStart = 0;
    bool checked = false;
    while (static_cast<std::int64_t>(hits.size()) < limit) {
        const void* found = ::memmem(text.data() + lineStart, text.size() - lineStart, query.data(), query.size());
        if (!found)
            return;
        if (!checked) {
            if (!isValidUtf8(text))
                return;
            checked = true;
        }
        const std::size_t match = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        for (std::size_t i = lineStart; i < match; ++i) {
            if (!mayStartBreak(static_cast<unsigned char>(text[i])))
                continue;
            if (std::size_t length = breakLength(text, i)) {
                ++line;
                i += length - 1;
                lineStart = i + 1;
            }
        }
        const std::size_t lineEnd = nextBreak(text, match + query.size());
        hits.push_back({path, line, tarvik::text::prefix(text.substr(lineStart, lineEnd - lineStart), hitCharacters)});
        if (lineEnd == text.size())
            return;
        lineStart = lineEnd + breakLength(text, lineEnd);
        ++line;
    }
}

void searchExpression(std::string_view text, const tarvik::text::Regex& expression, const std::string& path,
                      std::int64_t limit, std::vector<TarvikSearchHit>& hits)
{
    if (!isValidUtf8(text))
        return;
    std::int64_t number = 0;
    for (std::string_view line : tarvik::text::lines(text)) {
        ++number;
        if (static_cast<std::int64_t>(hits.size()) >= limit)
            return;
        bool matched = false;
        try {
            matched = expression.containsMatch(line);
        } catch (const tarvik::text::RegexError&) {
            // A pattern that backtracks without end would hold the agent up on every line.
            throw TarvikFileError::noMatch(patternTooSlow);
        }
        if (matched)
            hits.push_back({path, number, tarvik::text::prefix(line, hitCharacters)});
    }
}

struct ListedFile {
    std::string path;
    // A symbolic link may lead anywhere; everything else the walk met lies below the folder.
    bool isLink = false;
};

std::vector<ListedFile> listFiles(std::string_view folder, const TarvikWorkspace& workspace, std::int64_t limit)
{
    const fs::path location = workspace.resolve(folder);
    std::vector<ListedFile> files;

    std::string rootPrefix = workspace.root().string();
    if (!rootPrefix.ends_with('/'))
        rootPrefix += '/';

    std::error_code error;
    fs::recursive_directory_iterator walk(location, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.') || TarvikWorkspace::isExcluded(name)) {
            walk.disable_recursion_pending();
            continue;
        }
        if (static_cast<std::int64_t>(files.size()) >= limit)
            break;
        std::error_code kindError;
        const bool isLink = entry.is_symlink(kindError);
        if (!isLink && entry.is_directory(kindError))
            continue;
        const std::string& full = entry.path().native();
        files.push_back(
            {full.starts_with(rootPrefix) ? full.substr(rootPrefix.size()) : workspace.relative(full), isLink});
    }
    std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) { return a.path < b.path; });
    return files;
}

void requireRegularFile(const fs::path& location, const std::string& path)
{
    std::error_code error;
    auto status = fs::status(location, error);
    if (!fs::exists(status))
        throw TarvikFileError::notFound(path);
    if (!fs::is_regular_file(status))
        throw TarvikFileError::notAFile(path);
}

} // namespace

TarvikFileReading TarvikFiles::read(std::string_view pathText, const TarvikWorkspace& workspace, std::int64_t from,
                                    std::int64_t limit)
{
    const std::string path(pathText);
    const fs::path location = workspace.resolve(path);
    requireRegularFile(location, path);

    std::error_code error;
    const std::uintmax_t size = fs::file_size(location, error);
    const std::int64_t bytes = error ? 0 : static_cast<std::int64_t>(size);
    if (bytes > TarvikWorkspace::readLimit && from < 2)
        throw TarvikFileError::tooLarge(path, bytes);

    std::optional<std::string> contents = readRegularFile(location);
    if (!contents || !isValidUtf8(*contents))
        throw TarvikFileError::notText(path);

    const std::vector<std::string_view> lines = tarvik::text::lines(*contents);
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
    std::vector<TarvikSearchHit> hits;
    const std::vector<ListedFile> files = listFiles(under, workspace, searchFileLimit);
    // A line never holds a line break, so such a literal query can match nothing.
    if (limit <= 0 || (!regex && (!isValidUtf8(query) || containsBreak(query))))
        return hits;
    for (const auto& [path, isLink] : files) {
        if (static_cast<std::int64_t>(hits.size()) >= limit)
            break;
        // Only a link needs resolving again; a plain entry is opened without following a link
        // that may have been put in its place since the walk.
        std::optional<std::string> contents;
        if (isLink) {
            try {
                contents = readRegularFile(workspace.resolve(path));
            } catch (const TarvikFileError&) {
                continue;
            }
        } else {
            contents = readRegularFile(workspace.root() / path, false);
        }
        if (!contents)
            continue;
        if (expression)
            searchExpression(*contents, *expression, path, limit, hits);
        else
            searchLiteral(*contents, query, path, limit, hits);
    }
    return hits;
}

std::int64_t TarvikFiles::replace(std::string_view in, std::string_view find, std::string_view with,
                                  const TarvikWorkspace& workspace, bool all)
{
    const std::string path(in);
    const fs::path location = workspace.resolve(path);
    std::optional<std::string> contents = readRegularFile(location);
    if (!contents || !isValidUtf8(*contents))
        throw TarvikFileError::notText(path);

    std::vector<std::size_t> positions;
    if (!find.empty()) {
        for (std::size_t at = contents->find(find); at != std::string::npos;
             at = contents->find(find, at + find.size()))
            positions.push_back(at);
    }
    if (positions.empty())
        throw TarvikFileError::noMatch(std::string(find));
    const auto count = static_cast<std::int64_t>(positions.size());
    if (!all && count != 1)
        throw TarvikFileError::ambiguous(path, count);

    std::string replaced;
    replaced.reserve(contents->size() + positions.size() * with.size());
    std::size_t copied = 0;
    for (std::size_t at : positions) {
        replaced.append(*contents, copied, at - copied);
        replaced.append(with);
        copied = at + find.size();
    }
    replaced.append(*contents, copied);
    // An edited script stays executable, a private file stays private.
    std::error_code error;
    tarvik::AtomicWriteOptions options;
    if (auto permissions = fs::status(location, error).permissions(); !error)
        options.permissions = permissions & fs::perms::all;
    tarvik::writeAtomically(location, replaced, options);
    return count;
}

void TarvikFiles::create(std::string_view pathText, std::string_view contents, const TarvikWorkspace& in)
{
    const std::string path(pathText);
    const fs::path location = in.resolve(path);
    std::error_code error;
    if (fs::exists(fs::symlink_status(location, error)))
        throw TarvikFileError::exists(path);
    fs::create_directories(location.parent_path());
    tarvik::writeAtomically(location, contents);
}

void TarvikFiles::remove(std::string_view pathText, const TarvikWorkspace& in)
{
    const std::string path(pathText);
    const fs::path location = in.resolve(path);
    if (location == in.root())
        throw TarvikFileError::outsideProject(path);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(location, error)))
        throw TarvikFileError::notFound(path);
    tarvik::moveToTrash(location);
}
