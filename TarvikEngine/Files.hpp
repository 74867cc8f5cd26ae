#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TarvikWorkspace;

// What `TarvikFiles::read` returns: numbered lines of one file.
struct TarvikFileReading {
    // Relative to the root, normalised.
    std::string path;
    // Each line taken as its 1-based number, a tab and the line, joined by line feeds.
    std::string text;
    std::int64_t firstLine = 1;
    // One less than `firstLine` when no line was taken.
    std::int64_t lastLine = 0;
    std::int64_t totalLines = 0;

    bool isPartial() const { return firstLine > 1 || lastLine < totalLines; }

    friend bool operator==(const TarvikFileReading&, const TarvikFileReading&) = default;
};

namespace tarvik {

// Text that many search hits hold at once: a piece of one buffer that every holder keeps alive,
// so that a search with thousands of hits allocates a few times per file instead of twice per
// hit. Reads and compares as its text.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text);
    SharedText(const char* text) : SharedText(std::string(text)) {}
    // `piece` lies inside `buffer`.
    SharedText(std::shared_ptr<const std::string> buffer, std::string_view piece)
        : m_buffer(std::move(buffer)), m_piece(piece)
    {}

    std::string_view view() const { return m_piece; }
    operator std::string_view() const { return m_piece; }

    friend bool operator==(const SharedText& left, const SharedText& right) { return left.m_piece == right.m_piece; }
    friend std::ostream& operator<<(std::ostream& stream, const SharedText& text);

private:
    std::shared_ptr<const std::string> m_buffer;
    std::string_view m_piece;
};

} // namespace tarvik

// One matching line of `TarvikFiles::search`. The hits of one file share one copy of its path
// and of its matching lines.
struct TarvikSearchHit {
    tarvik::SharedText path;
    std::int64_t line = 0;
    // The line's first 400 user-perceived characters.
    tarvik::SharedText text;

    friend bool operator==(const TarvikSearchHit&, const TarvikSearchHit&) = default;
};

// The operations an agent's file tools land on. Each resolves its path through the workspace
// first and throws `TarvikFileError` for a path or file it does not accept; failures of the
// platform below those checks (folders, writes, the Trash) reach the caller unchanged.
namespace TarvikFiles {

// `from` below 1 counts as 1; a negative `limit` takes no line. A file over the read limit can
// be read from line 2 on.
TarvikFileReading read(std::string_view path, const TarvikWorkspace& workspace, std::int64_t from, std::int64_t limit);

// Files (never folders) under a folder, relative to the root and sorted; hidden entries and
// excluded folders are skipped. The first `limit` files met are the ones kept.
std::vector<std::string> list(std::string_view folder, const TarvikWorkspace& workspace, std::int64_t limit);

// Matching lines of the text files under `under` (empty for the whole root), by literal
// case-sensitive text or, with `regex`, by an ICU regular expression run under a time limit.
std::vector<TarvikSearchHit> search(std::string_view query, const TarvikWorkspace& workspace, std::string_view under,
                                    bool regex, std::int64_t limit);

// Replaces the one occurrence of `find` (or, with `all`, every occurrence) and returns how many
// were replaced; the file is rewritten atomically.
std::int64_t replace(std::string_view in, std::string_view find, std::string_view with,
                     const TarvikWorkspace& workspace, bool all);

// Writes a new file, making the folders above it; refuses when anything is at the path.
void create(std::string_view path, std::string_view contents, const TarvikWorkspace& in);

// Moves a file or folder to the person's Trash; nothing is removed for good. The root itself is
// refused as `outsideProject`.
void remove(std::string_view path, const TarvikWorkspace& in);

} // namespace TarvikFiles
