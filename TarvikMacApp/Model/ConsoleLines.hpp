#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

// Where each line of the console's text begins, kept in step with the text as output arrives, so
// that drawing the console touches only the lines it shows rather than splitting megabytes of
// output at every frame. A line is the text between two line feeds, without them; a text ending in
// a line feed ends with an empty line, and an empty text is one empty line.
class TarvikConsoleLines {
public:
    TarvikConsoleLines() { m_starts.push_back(0); }

    // Indexes `text` afresh.
    void reset(std::string_view text);
    // `text` is what the indexed text became when `added` bytes were appended to its end.
    void append(std::string_view text, std::size_t added);
    // The first `cut` bytes were replaced by `note`, which ends in a line feed.
    void replaceFront(std::size_t cut, std::string_view note);

    std::size_t count() const { return m_starts.size(); }
    // Line `index` (less than `count()`) of `text`, the text this index was kept for.
    std::string_view line(std::string_view text, std::size_t index) const;

private:
    std::size_t offset(std::size_t index) const { return std::size_t(m_starts[index] - m_shift); }

    // Line starts as positions in all the output ever indexed since the last reset; the text's
    // offsets are those positions less `m_shift`, the bytes let go of at the front.
    std::deque<std::uint64_t> m_starts;
    std::uint64_t m_shift = 0;
};
